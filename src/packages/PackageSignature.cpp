/*
 * Decides whether a package archive may be unpacked, going by its minisign signature file.
 * ParseMinisig splits the signature text into its parts, and CheckPackageSignature then runs four
 * checks in order, stopping at the first refusal: a trusted key with the signature's key id, the
 * Ed25519 signature over the archive (either its BLAKE2b-512 hash or the whole file), the global
 * signature over the signature and the trusted comment, and a "file:" field that names the
 * expected archive. RequirePackageSignature turns a refusal into a call to the discard callback
 * and an exception. VerifyCachedPackages applies this to each cached archive in the pending range.
 */
#include "packages/PackageSignature.h"

#include "Messages.h"
#include "packages/PackageFiles.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <vector>

namespace {

// The decoded signature line holds 2 algorithm bytes, then this 8-byte key id, then the signature,
// so 2 + 8 + 64 = 74 bytes with libsodium's 64-byte signatures.
constexpr qsizetype kKeyIdBytes = 8;
constexpr qsizetype kSignatureBytes = crypto_sign_BYTES;
// Hashing reads 1 MiB at a time, so large archives are never held in memory whole.
constexpr qsizetype kReadChunk = 1 << 20;
// VerifyCachedPackages reads one byte past this limit, so an oversized file fails the size check
// in ParseMinisig instead of being silently truncated.
constexpr qsizetype kMaxSignatureFile = 64 * 1024;

struct TMinisig {
  QByteArray Algorithm;  // "Ed" (the file signed) or "ED" (its BLAKE2b-512 hash signed)
  QByteArray KeyId;
  QByteArray Signature;
  QByteArray TrustedComment;  // after "trusted comment: "
  QByteArray GlobalSignature;
};

std::optional<QByteArray> Base64(const QByteArray& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// The four lines as minisign writes them: untrusted comment, signature, trusted comment,
// global signature. Line ends may be CR LF.
std::optional<TMinisig> ParseMinisig(const QByteArray& text) {
  if (text.size() > kMaxSignatureFile) return std::nullopt;
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  static const QByteArray kUntrusted = "untrusted comment: ", kTrusted = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].startsWith(kUntrusted) || !lines[2].startsWith(kTrusted)) return std::nullopt;
  const auto signature = Base64(lines[1]);
  const auto global = Base64(lines[3]);
  // Both lines must decode without error and have exact sizes; a bad Base64 character or a wrong
  // length makes the whole file malformed, not just one field.
  if (!signature || signature->size() != 2 + kKeyIdBytes + kSignatureBytes || !global ||
      global->size() != kSignatureBytes)
    return std::nullopt;
  TMinisig sig;
  sig.Algorithm = signature->left(2);
  if (sig.Algorithm != "Ed" && sig.Algorithm != "ED") return std::nullopt;
  sig.KeyId = signature->mid(2, kKeyIdBytes);
  sig.Signature = signature->mid(2 + kKeyIdBytes);
  sig.TrustedComment = lines[2].mid(kTrusted.size());
  sig.GlobalSignature = *global;
  return sig;
}

// libsodium takes unsigned byte pointers; this only reinterprets QByteArray's storage.
const uchar* Bytes(const QByteArray& data) { return reinterpret_cast<const uchar*>(data.constData()); }

QString ReadError(const QFile& file) {
  return Format(Msg::SignatureUnreadableFmt, {file.fileName(), file.errorString()});
}

// The BLAKE2b-512 hash of File, read in large chunks.
QByteArray Blake2b(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(ReadError(file));
  crypto_generichash_state state;
  // Unkeyed hash with the 64-byte maximum output, which is the digest length the "ED" signature
  // covers.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    const qint64 got = file.read(buffer.data(), kReadChunk);
    if (got < 0) throw Exception(ReadError(file));
    if (got == 0) break;
    crypto_generichash_update(&state, reinterpret_cast<const uchar*>(buffer.data()), quint64(got));
  }
  QByteArray hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash_final(&state, reinterpret_cast<uchar*>(hash.data()), size_t(hash.size()));
  return hash;
}

// The legacy form signs the whole file: it is mapped, not copied into memory.
bool VerifyWhole(const QString& path, const TMinisig& sig, const QByteArray& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(ReadError(file));
  const qint64 size = file.size();
  // Mapping is skipped for an empty file, because no zero-length region can be mapped.
  const uchar* data = size > 0 ? file.map(0, size) : nullptr;
  QByteArray copy;
  if (size > 0 && !data) {  // a file system that cannot map: read it whole
    copy = file.readAll();
    if (copy.size() != size) throw Exception(ReadError(file));
    data = Bytes(copy);
  }
  // An empty file still needs a non-null message pointer; its length of 0 means no byte is read.
  static const uchar kEmpty = 0;
  return crypto_sign_verify_detached(Bytes(sig.Signature), size > 0 ? data : &kEmpty, quint64(size), Bytes(key)) == 0;
}

// The value of the trusted comment's "file:" field (tab-separated fields, as minisign writes them).
std::optional<QByteArray> NamedFile(const QByteArray& comment) {
  // The first field starting with "file:" wins; a comment without one yields nullopt.
  for (const QByteArray& field : comment.split('\t'))
    if (field.startsWith("file:")) return field.mid(5);
  return std::nullopt;
}

}  // namespace

QString SignatureFileName(const QString& archive) { return archive + QStringLiteral(".minisig"); }

TSignatureCheck CheckPackageSignature(const QByteArray& signature, const QString& signatureName, const QString& file,
                                      const QString& fileName, const QList<TTrustedKey>& keys) {
  // sodium_init may be called repeatedly; only a negative result means libsodium is unusable.
  if (sodium_init() < 0) throw Exception(Msg::SodiumInitFailed);
  TSignatureCheck check;
  const std::optional<TMinisig> sig = ParseMinisig(signature);
  if (!sig) {
    check.Reason = Format(Msg::SignatureMalformedFmt, {signatureName});
    return check;
  }
  check.KeyId = KeyIdText(sig->KeyId);
  const TTrustedKey* key = nullptr;
  // Keys are not required to be unique by id; when several share one, the last match is used.
  for (const TTrustedKey& trusted : keys)
    if (trusted.KeyId == sig->KeyId) key = &trusted;
  if (!key) {
    check.Reason = Format(Msg::SignatureUnknownKeyFmt, {check.KeyId, KeyIdsText(keys)});
    return check;
  }
  const bool matches = sig->Algorithm == "ED"
                           ? crypto_sign_verify_detached(Bytes(sig->Signature), Bytes(Blake2b(file)),
                                                         crypto_generichash_BYTES_MAX, Bytes(key->PublicKey)) == 0
                           : VerifyWhole(file, *sig, key->PublicKey);
  if (!matches) {
    check.Reason = Format(Msg::SignatureMismatchFmt, {check.KeyId});
    return check;
  }
  // The global signature covers the 64 raw signature bytes, without algorithm or key id, followed
  // by the trusted comment text as written after its prefix.
  const QByteArray signedComment = sig->Signature + sig->TrustedComment;
  if (crypto_sign_verify_detached(Bytes(sig->GlobalSignature), Bytes(signedComment), quint64(signedComment.size()),
                                  Bytes(key->PublicKey)) != 0) {
    check.Reason = Format(Msg::SignatureCommentAlteredFmt, {check.KeyId});
    return check;
  }
  // A validly signed archive served under another number must not pass for this one.
  if (NamedFile(sig->TrustedComment) != fileName.toUtf8()) {
    check.Reason = Format(Msg::SignatureOtherFileFmt, {check.KeyId, QString::fromUtf8(sig->TrustedComment), fileName});
    return check;
  }
  check.Passed = true;
  return check;
}

QString RequirePackageSignature(int number, const QString& archive, const std::optional<QByteArray>& signature,
                                const QList<TTrustedKey>& keys, const std::function<void()>& discard) {
  const QString name = PackageFileName(number);
  TSignatureCheck check;
  if (signature)
    check = CheckPackageSignature(*signature, SignatureFileName(name), archive, name, keys);
  else
    check.Reason = Format(Msg::SignatureMissingFmt, {SignatureFileName(name), KeyIdsText(keys)});
  if (!check.Passed) {
    // The archive is discarded before the exception leaves, so a refused download never stays
    // behind for a later run.
    discard();
    throw Exception(Format(Msg::SignatureRefusedFmt, {number, name, check.Reason}));
  }
  return check.KeyId;
}

void VerifyCachedPackages(TOperationHost& host, const QList<TTrustedKey>& keys, int installed, int available) {
  // With no trusted keys configured, cached archives are not checked at all.
  if (keys.isEmpty()) return;
  for (int n = installed + 1; n <= available; ++n) {
    const QString archive = PackageCacheFolder() + PackageFileName(n);
    // A missing archive is skipped here; the unpack step reports it.
    if (!QFileInfo::exists(archive)) continue;
    host.ShowProgress(Format(Msg::VerifyingSignatureFmt, {n}));
    QFile sigFile(SignatureFileName(archive));
    std::optional<QByteArray> signature;
    if (sigFile.exists()) {
      if (!sigFile.open(QIODevice::ReadOnly)) throw Exception(ReadError(sigFile));
      // Reads at most one byte past the limit, which is enough for ParseMinisig to reject an
      // oversized file.
      signature = sigFile.read(kMaxSignatureFile + 1);
    }
    sigFile.close();
    const QString keyId = RequirePackageSignature(n, archive, signature, keys, [&] {
      // The archive and its signature are deleted together; a deletion failure is only logged in
      // red, and the refusal exception still follows.
      for (const QString& path : {archive, SignatureFileName(archive)}) {
        QFile doomed(path);
        if (doomed.exists() && !doomed.remove())
          host.WriteLog(Format(Msg::CannotDeleteRefusedFmt, {path, doomed.errorString()}), TLogColor::clRed);
      }
    });
    host.WriteLog(Format(Msg::SignatureVerifiedFmt, {n, keyId}));
  }
}
