/*
 * Reads a ZIP archive from a file or a stream, checks it and extracts its entries. Loading reads
 * the end record and the central directory from the tail, then walks the local headers from the
 * start and cross-checks the two by position. The first problem found is kept in FProblem and
 * raised by CheckArchive, so the entries can still be listed. Entry data stays in the source
 * device and is read when needed, so that source must outlive extraction; a sequential stream is
 * first buffered in memory. Only stored and deflated entries are extracted, with size and CRC
 * verified, and ExtractEntryToFile writes under a temporary name that is renamed into place.
 */
#include "packages/TZipFile.h"

#include "Messages.h"
#include "platform/CodePage437.h"
#include "platform/Format.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Data is read and inflated in pieces of this size, so memory use does not grow with the size of
// an entry.
constexpr qint64 ChunkSize = 256 * 1024;
constexpr quint32 DataDescriptorSignature = 0x08074B50;
constexpr quint32 Zip64LocatorSignature = 0x07064B50;
constexpr qint64 EndRecordSize = 22;  // with its signature, without the comment
// This is 4 bytes of signature, 2 of version-made-by, 26 of the shared header block, 2 of comment
// length, 2 of disk, 2 of internal attributes, 4 of external attributes and 4 of offset; the name,
// extra field and comment follow.
constexpr qint64 CentralRecordSize = 46;
constexpr quint16 FlagEncrypted = 0x0001, FlagDataDescriptor = 0x0008, FlagStrongEncryption = 0x0040, FlagUtf8 = 0x0800;
constexpr quint16 Zip64ExtraId = 0x0001, UnicodePathExtraId = 0x7075;
// A 32-bit size or offset of all ones means the real value sits in a ZIP64 field, which this
// reader does not follow.
constexpr quint32 Saturated32 = 0xFFFFFFFF;

quint16 LE16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  // The bytes are taken as unsigned, so a high byte such as 0x80 does not sign-extend into the
  // result.
  return static_cast<quint16>(u[0] | (u[1] << 8));
}
quint32 LE32(const char* p) { return static_cast<quint32>(LE16(p)) | (static_cast<quint32>(LE16(p + 2)) << 16); }

// The data of the extra-field block with Id; null when the field has none.
QByteArray ExtraBlock(const QByteArray& extra, quint16 id) {
  // Each block is a 2-byte id and a 2-byte size followed by its data; the loop stops when fewer
  // than 4 bytes remain, and mid cuts short a block whose size runs past the field.
  for (qsizetype at = 0; at + 4 <= extra.size();) {
    const quint16 blockId = LE16(extra.constData() + at), size = LE16(extra.constData() + at + 2);
    if (blockId == id) return extra.mid(at + 4, size);
    at += 4 + size;
  }
  return QByteArray();
}

bool MadeOnUnix(quint16 versionMadeBy) {
  // The host system is the high byte of version-made-by.
  const int host = versionMadeBy >> 8;
  return host == 3 || host == 19;  // Unix, OS X
}

// The name as the producer meant it: UTF-8 when flagged so; the UTF-8 name of Info-ZIP's Unicode
// path field while it belongs to these bytes (its CRC matches); the bytes as UTF-8 when made on
// Unix (the file system's own names, UTF-8 today); else code page 437, the format's default and
// what Windows tools write.
QString DecodeEntryName(const TZipLocalFile& f, const TZipCentralEntry* c) {
  const QByteArray& raw = f.FileName;
  // The central record's flags are preferred over the local header's when a central record exists.
  if ((c ? c->Header.Flags : f.Header.Flags) & FlagUtf8) return QString::fromUtf8(raw);
  for (const QByteArray* extra : {c ? &c->ExtraField : nullptr, &f.ExtraField}) {
    if (!extra) continue;
    const QByteArray path = ExtraBlock(*extra, UnicodePathExtraId);
    // The block holds a version byte of 1, then the CRC of the raw name, then the UTF-8 name; a
    // block left stale by a renamed entry fails the CRC test and is ignored.
    if (path.size() > 5 && path[0] == 1 && LE32(path.constData() + 1) == ZipCRC32(raw))
      return QString::fromUtf8(path.mid(5));
  }
  // Invalid UTF-8 sets hasError, which sends even a name made on Unix to code page 437.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString name = utf8.decode(raw);
  if (c && MadeOnUnix(c->VersionMadeBy) && !utf8.hasError()) return name;
  return CodePage437ToText(raw);
}

}  // namespace

// Sequential little-endian reads; bytes missing at the end of the stream read as zeros.
class TZipRecordReader {
public:
  // The size is taken once, at construction; Bytes pads any read that goes past it.
  explicit TZipRecordReader(QIODevice& s) : FStream(s), FSize(s.size()) {}
  qint64 Pos() const { return FStream.pos(); }
  bool AtEnd() const { return FStream.pos() >= FSize; }
  qint64 Size() const { return FSize; }
  // Negative and past-end positions are refused before seeking, so an offset taken from the
  // archive cannot move outside the data.
  bool Seek(qint64 pos) { return pos >= 0 && pos <= FSize && FStream.seek(pos); }

  QByteArray Bytes(qint64 count) {
    QByteArray b = FStream.read(count);
    // Zero padding keeps the parsing of fixed fields simple: a request for 4 bytes with only 1
    // left gives that byte plus three zeros instead of a short buffer.
    if (b.size() < count) b.append(QByteArray(count - b.size(), '\0'));
    return b;
  }
  quint16 U16() { return LE16(Bytes(2).constData()); }
  quint32 U32() { return LE32(Bytes(4).constData()); }
  quint64 U64() { return U32() | (static_cast<quint64>(U32()) << 32); }
  // Moves past Count bytes without reading them; returns how many the stream held.
  qint64 Skip(qint64 count) {
    // The skip is clamped to what remains, so a stated size larger than the stream stops at the
    // end and the caller learns how much data really exists.
    const qint64 present = std::clamp<qint64>(FSize - Pos(), 0, count);
    FStream.seek(Pos() + present);
    return present;
  }
  // These are the 26 bytes shared, in the same order, by a local header (after its signature) and
  // a central record (after version-made-by).
  TZipHeaderBlock Block() {
    const QByteArray b = Bytes(26);
    const char* p = b.constData();
    TZipHeaderBlock h;
    h.VersionNeeded = LE16(p);
    h.Flags = LE16(p + 2);
    h.CompressionMethod = LE16(p + 4);
    // The time and the date are read together as one 32-bit value.
    h.LastModified = LE32(p + 6);
    h.CRC32 = LE32(p + 10);
    h.CompressedSize = LE32(p + 14);
    h.UncompressedSize = LE32(p + 18);
    h.FileNameLength = LE16(p + 22);
    h.ExtraFieldLength = LE16(p + 24);
    return h;
  }

private:
  QIODevice& FStream;
  qint64 FSize;
};

namespace {

// zlib's raw-deflate inflater, released on every way out.
struct TInflater {
  z_stream Z{};
  bool Ready = false;
  // Negative window bits select raw deflate without a zlib header, which is how ZIP stores it.
  TInflater() { Ready = inflateInit2(&Z, -MAX_WBITS) == Z_OK; }
  ~TInflater() {
    if (Ready) inflateEnd(&Z);
  }
};

// Maps the Unix permission bits of a mode to Qt flags; the owner bits also set the matching User
// flags.
QFileDevice::Permissions ToQtPermissions(quint32 mode) {
  QFileDevice::Permissions p;
  const auto add = [&](quint32 bit, QFileDevice::Permissions flags) {
    if (mode & bit) p |= flags;
  };
  add(0400, QFileDevice::ReadOwner | QFileDevice::ReadUser);
  add(0200, QFileDevice::WriteOwner | QFileDevice::WriteUser);
  add(0100, QFileDevice::ExeOwner | QFileDevice::ExeUser);
  add(0040, QFileDevice::ReadGroup);
  add(0020, QFileDevice::WriteGroup);
  add(0010, QFileDevice::ExeGroup);
  add(0004, QFileDevice::ReadOther);
  add(0002, QFileDevice::WriteOther);
  add(0001, QFileDevice::ExeOther);
  return p;
}

}  // namespace

quint32 ZipCRC32Update(quint32 crc, const char* data, qint64 size) {
  // zlib's crc32 is this very checksum (reflected 0xEDB88320), only faster than a byte table.
  uLong c = crc;
  while (size > 0) {
    // zlib takes a uInt length, so large buffers go in pieces of at most 2^30 bytes.
    const uInt n = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
    c = crc32(c, reinterpret_cast<const Bytef*>(data), n);
    data += n;
    size -= n;
  }
  return static_cast<quint32>(c);
}

quint32 ZipCRC32(const QByteArray& data) { return ZipCRC32Update(0, data.constData(), data.size()); }

// Refuses names that could leave the target folder: empty names, embedded NULs, absolute paths,
// drive prefixes and any ".." part.
bool IsSafeEntryName(const QString& name) {
  if (name.isEmpty() || name.contains(QChar(0))) return false;
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
  // An ASCII letter followed by a colon, as in "C:x", is a drive prefix.
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].unicode() < 128 && name[0].isLetter()) return false;
  QString parts = name;
  // Backslashes count as separators too, so "..\x" splits into ".." and "x" and is refused.
  parts.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const auto list = parts.split(QLatin1Char('/'));
  return std::none_of(list.begin(), list.end(), [](const QString& p) { return p == QLatin1String(".."); });
}

TZipFile::TZipFile() = default;
TZipFile::~TZipFile() = default;
TZipFile::TZipFile(TZipFile&&) noexcept = default;
TZipFile& TZipFile::operator=(TZipFile&&) noexcept = default;

void TZipFile::LoadFromFile(const QString& fileName) {
  auto file = std::make_unique<QFile>(fileName);
  if (!file->open(QIODevice::ReadOnly))
    throw Exception(Format(Msg::CannotOpenFileFmt, {fileName, file->errorString()}));
  LoadFromStream(*file, fileName);
  // LoadFromStream may have replaced the source with a buffer; in that case the file is not kept
  // and closes here.
  if (FSource == file.get()) FOwnedSource = std::move(file);
}

void TZipFile::LoadFromStream(QIODevice& stream, const QString& archiveName) {
  // Entry data is read from the source later, so a new load replaces what an earlier one read.
  Files.clear();
  CentralDirectory.clear();
  EndOfCentralDir = TZipEndRecord();
  Comment.clear();
  FProblem.clear();
  FArchiveName = archiveName;
  std::unique_ptr<QIODevice> owned;
  FSource = &stream;
  // A sequential stream cannot seek, so all of it is read into a buffer first; reading from the
  // tail and the later reads of entry data both need seeking.
  if (stream.isSequential()) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(stream.readAll());
    buffer->open(QIODevice::ReadOnly);
    FSource = buffer.get();
    owned = std::move(buffer);
  }
  // The assignment releases any source owned by an earlier load; a seekable stream passed in by
  // the caller stays the caller's.
  FOwnedSource = std::move(owned);

  TZipRecordReader r(*FSource);
  // Too short to hold anything: an archive without entries.
  if (r.Size() <= 4 || !r.Seek(0)) return;
  const quint32 first = r.U32();
  // An archive must start with a local header or, when it has no entries, with the end record.
  if (first != ZipLocalFileSignature && first != ZipEndRecordSignature) {
    SetProblem(Damaged(Msg::ZipNotAnArchive));
    return;
  }
  QVector<TZipCentralEntry> central;
  // The central directory is read first, so the local walk can take the sizes of data-descriptor
  // entries from it.
  const bool toc = ReadTableOfContents(r, central);
  r.Seek(0);
  const qint64 localEnd = ReadLocalEntries(r, central);
  // A missing end record marks the archive as truncated after the entries read so far.
  if (!toc) SetProblem(Damaged(Format(Msg::ZipTruncatedFmt, {EntryCount()})));
  MatchTableOfContents(central, localEnd);
}

void TZipFile::SetProblem(const QString& problem) {
  // Only the first problem is kept, so the message names the earliest one found.
  if (FProblem.isEmpty()) FProblem = problem;
}

QString TZipFile::Damaged(const QString& reason) const { return Format(Msg::ZipDamagedFmt, {FArchiveName, reason}); }

bool TZipFile::ReadTableOfContents(TZipRecordReader& r, QVector<TZipCentralEntry>& central) {
  // The end record is the last signature whose comment reaches no further than the file.
  const qint64 tail = std::min<qint64>(r.Size(), EndRecordSize + 0xFFFF);
  if (!r.Seek(r.Size() - tail)) return false;
  const QByteArray bytes = r.Bytes(tail);
  qint64 at = -1;
  // The scan runs backwards from the last place a full record fits, and takes the first signature
  // whose comment length fits the bytes after it. A signature 30 bytes from the end that states a
  // comment of 100 bytes is passed over.
  for (qint64 i = tail - EndRecordSize; i >= 0 && at < 0; --i)
    if (LE32(bytes.constData() + i) == ZipEndRecordSignature &&
        i + EndRecordSize + LE16(bytes.constData() + i + 20) <= tail)
      at = i;
  if (at < 0) return false;
  const qint64 endPos = r.Size() - tail + at;
  // Reading goes on from the stream itself, just past the signature.
  r.Seek(endPos + 4);
  EndOfCentralDir.Signature = ZipEndRecordSignature;
  EndOfCentralDir.DiskNumber = r.U16();
  EndOfCentralDir.CentralDirDisk = r.U16();
  EndOfCentralDir.EntriesOnDisk = r.U16();
  EndOfCentralDir.TotalEntries = r.U16();
  EndOfCentralDir.CentralDirSize = r.U32();
  EndOfCentralDir.CentralDirOffset = r.U32();
  EndOfCentralDir.CommentLength = r.U16();
  // These comment bytes exist, because the scan only accepted a comment length that fits the file.
  Comment = r.Bytes(EndOfCentralDir.CommentLength);

  // The ZIP64 locator is 20 bytes long and sits right before the end record.
  const bool locator = at >= 20 && LE32(bytes.constData() + at - 20) == Zip64LocatorSignature;
  if (locator || EndOfCentralDir.TotalEntries == 0xFFFF || EndOfCentralDir.CentralDirOffset == Saturated32 ||
      EndOfCentralDir.CentralDirSize == Saturated32) {
    SetProblem(Format(Msg::ZipUnsupportedArchiveFmt, {FArchiveName, Msg::ZipFeatureZip64}));
    // True is returned because an end record was found, so the archive is not also reported as
    // truncated.
    return true;
  }
  const qint64 start = EndOfCentralDir.CentralDirOffset;
  // The directory must end exactly where the end record starts: an offset of 1000 with a size of
  // 200 needs the end record at 1200.
  if (start + EndOfCentralDir.CentralDirSize != endPos || !r.Seek(start)) {
    SetProblem(Damaged(Msg::ZipMisplacedDirectory));
    return true;
  }
  // The loop stops at the first signature that is not a central record, or when no full fixed part
  // fits before the end record.
  while (r.Pos() + CentralRecordSize <= endPos && r.U32() == ZipCentralEntrySignature) {
    TZipCentralEntry c;
    c.Signature = ZipCentralEntrySignature;
    c.VersionMadeBy = r.U16();
    c.Header = r.Block();
    c.FileCommentLength = r.U16();
    c.DiskNumberStart = r.U16();
    c.InternalAttributes = r.U16();
    c.ExternalAttributes = r.U32();
    c.RelativeOffset = r.U32();
    c.FileName = r.Bytes(c.Header.FileNameLength);
    c.ExtraField = r.Bytes(c.Header.ExtraFieldLength);
    c.FileComment = r.Bytes(c.FileCommentLength);
    // A record whose name, extra field or comment runs into the end record is dropped.
    if (r.Pos() > endPos) break;
    central.append(c);
  }
  // A record count that differs from the end record's total means records are missing or extra.
  if (central.size() != EndOfCentralDir.TotalEntries) SetProblem(Damaged(Msg::ZipMisplacedDirectory));
  return true;
}

qint64 TZipFile::ReadLocalEntries(TZipRecordReader& r, const QVector<TZipCentralEntry>& central) {
  // The walk starts at offset 0, where the caller seeked, and goes on while local-header
  // signatures follow.
  quint32 signature = r.U32();
  while (signature == ZipLocalFileSignature) {
    TZipLocalFile f;
    f.Signature = signature;
    f.HeaderOffset = r.Pos() - 4;
    f.Header = r.Block();
    f.FileName = r.Bytes(f.Header.FileNameLength);
    f.ExtraField = r.Bytes(f.Header.ExtraFieldLength);
    f.DataOffset = r.Pos();
    const qsizetype index = Files.size();
    // Local entries are paired with central records by position, not by name or offset.
    const TZipCentralEntry* c = index < central.size() ? &central[index] : nullptr;
    const bool descriptor = f.Header.Flags & FlagDataDescriptor;
    if (descriptor) {
      // The sizes follow the data: only the central record says where the data ends.
      if (!c) {
        // This is reported only when an end record exists; without one, the truncation message
        // already covers it.
        if (EndOfCentralDir.Signature == ZipEndRecordSignature)
          SetProblem(Damaged(Format(Msg::ZipUnlistedEntryFmt, {DecodeEntryName(f, nullptr)})));
        // Returning this header's offset ends the walk before this entry, which is not added.
        return f.HeaderOffset;
      }
      f.Header.CRC32 = c->Header.CRC32;
      f.Header.CompressedSize = c->Header.CompressedSize;
      f.Header.UncompressedSize = c->Header.UncompressedSize;
    }
    // Sizes saturated to all ones live in a ZIP64 field that is not read here, so this entry and
    // every entry after it are left out.
    if (f.Header.CompressedSize == Saturated32 || f.Header.UncompressedSize == Saturated32) {
      SetProblem(Format(Msg::ZipUnsupportedEntryFmt, {FArchiveName, DecodeEntryName(f, c), Msg::ZipFeatureZip64}));
      return f.HeaderOffset;
    }
    // The number of data bytes really present is kept, so extraction can refuse an entry whose
    // data is cut off.
    f.DataPresent = r.Skip(f.Header.CompressedSize);
    Files.append(f);
    // An empty slot keeps CentralDirectory in step with Files; MatchTableOfContents fills it.
    CentralDirectory.append(TZipCentralEntry());
    signature = r.U32();
    // When the entry's CRC itself equals the descriptor signature, the first word is taken as the
    // CRC and not as a signature.
    if (descriptor) {
      // CRC and sizes, after an optional signature; the sizes are 8 bytes each after a ZIP64 header.
      const quint32 crc =
          signature == DataDescriptorSignature && c->Header.CRC32 != DataDescriptorSignature ? r.U32() : signature;
      // The presence of a ZIP64 extra block alone chooses the 8-byte form of the sizes.
      const bool wide = !ExtraBlock(f.ExtraField, Zip64ExtraId).isNull();
      const quint64 packed = wide ? r.U64() : r.U32(), size = wide ? r.U64() : r.U32();
      if (crc != c->Header.CRC32 || packed != c->Header.CompressedSize || size != c->Header.UncompressedSize)
        SetProblem(Damaged(Format(Msg::ZipEntryMismatchFmt, {DecodeEntryName(f, c)})));
      // This is the signature of the next header, which follows the descriptor.
      signature = r.U32();
    }
  }
  // Less the 4 bytes of the signature that ended the walk, this is where the local data stops,
  // which is compared with the directory's offset.
  return r.Pos() - 4;
}

void TZipFile::MatchTableOfContents(const QVector<TZipCentralEntry>& central, qint64 localEnd) {
  // Without an end record there is nothing to compare, and the entries keep their empty central
  // slots.
  if (EndOfCentralDir.Signature != ZipEndRecordSignature) return;
  const qsizetype count = std::min(central.size(), Files.size());
  // Records are copied by position before any check, so names and attributes come from the
  // directory even when a later check fails.
  for (qsizetype i = 0; i < count; ++i) CentralDirectory[i] = central[i];
  if (central.size() > Files.size()) {
    SetProblem(Damaged(Format(Msg::ZipMoreRecordsFmt, {static_cast<int>(central.size()), EntryCount()})));
    return;
  }
  for (int i = 0; i < EntryCount(); ++i) {
    const TZipLocalFile& f = Files[i];
    // When there are fewer records than local entries, the first entry without a record is named.
    if (i >= central.size()) {
      SetProblem(Damaged(Format(Msg::ZipUnlistedEntryFmt, {EntryName(i)})));
      return;
    }
    const TZipCentralEntry& c = central[i];
    // Flags, dates and attributes may differ between the two; only the name, offset, method, CRC
    // and sizes must agree.
    if (c.FileName != f.FileName || c.RelativeOffset != f.HeaderOffset ||
        c.Header.CompressionMethod != f.Header.CompressionMethod || c.Header.CRC32 != f.Header.CRC32 ||
        c.Header.CompressedSize != f.Header.CompressedSize || c.Header.UncompressedSize != f.Header.UncompressedSize) {
      SetProblem(Damaged(Format(Msg::ZipEntryMismatchFmt, {EntryName(i)})));
      return;
    }
  }
  // Any bytes between the last local entry and the directory are data that no record accounts for.
  if (localEnd != EndOfCentralDir.CentralDirOffset) SetProblem(Damaged(Msg::ZipMisplacedDirectory));
}

QString TZipFile::EntryName(int index) const {
  CheckIndex(index);
  // Passing the central record, when there is one, lets its flags, Unicode path field and host
  // decide the decoding.
  return DecodeEntryName(Files[index], HasCentralEntry(index) ? &CentralDirectory[index] : nullptr);
}

void TZipFile::CheckIndex(int index) const {
  if (index < 0 || index >= EntryCount()) throw Exception(Msg::ZipIndexOutOfRange);
}

bool TZipFile::HasCentralEntry(int index) const {
  CheckIndex(index);
  return CentralDirectory[index].Signature == ZipCentralEntrySignature;
}

quint16 TZipFile::CompressionMethod(int index) const {
  return HasCentralEntry(index) ? CentralDirectory[index].Header.CompressionMethod
                                : Files[index].Header.CompressionMethod;
}

bool TZipFile::IsFolderEntry(int index) const {
  // Bit 0x10 of the external attributes is taken as a folder mark; otherwise a trailing slash in
  // the raw name decides.
  if (HasCentralEntry(index) && (CentralDirectory[index].ExternalAttributes & 0x10)) return true;
  return Files[index].FileName.endsWith('/');
}

quint32 TZipFile::UnixPermissions(int index) const {
  if (!HasCentralEntry(index)) return 0;
  const TZipCentralEntry& c = CentralDirectory[index];
  // The Unix mode sits in the high 16 bits; 07777 keeps the permission and special bits and drops
  // the file type, so 0x81A40000 gives 0100644 and then 0644.
  return MadeOnUnix(c.VersionMadeBy) ? (c.ExternalAttributes >> 16) & 07777 : 0;
}

bool TZipFile::IsSymbolicLink(int index) const {
  if (!HasCentralEntry(index)) return false;
  const TZipCentralEntry& c = CentralDirectory[index];
  constexpr quint32 FileTypeMask = 0170000, SymbolicLinkType = 0120000;
  return MadeOnUnix(c.VersionMadeBy) && ((c.ExternalAttributes >> 16) & FileTypeMask) == SymbolicLinkType;
}

QString TZipFile::EntryProblem(int index) const {
  const quint16 method = CompressionMethod(index);
  const quint16 flags = HasCentralEntry(index) ? CentralDirectory[index].Header.Flags : Files[index].Header.Flags;
  QString feature;
  // Encryption flags on either header count. Any method other than stored (0) and deflate (8) is
  // reported by its number.
  if ((flags | Files[index].Header.Flags) & (FlagEncrypted | FlagStrongEncryption))
    feature = QString::fromUtf8(Msg::ZipFeatureEncryption);
  else if (method != 0 && method != 8)
    feature = Format(Msg::ZipFeatureMethodFmt, {static_cast<int>(method)});
  return feature.isEmpty() ? QString() : Format(Msg::ZipUnsupportedEntryFmt, {FArchiveName, EntryName(index), feature});
}

void TZipFile::CheckArchive() const {
  // The load problem is raised first; then each entry in order is checked for an unsafe name, a
  // symbolic link and an unsupported feature.
  if (!FProblem.isEmpty()) throw Exception(FProblem);
  for (int i = 0; i < EntryCount(); ++i) {
    if (!IsSafeEntryName(EntryName(i)))
      throw Exception(Format(Msg::ZipUnsafeEntryNameFmt, {FArchiveName, EntryName(i)}));
    if (IsSymbolicLink(i)) throw Exception(Format(Msg::ZipSymbolicLinkFmt, {FArchiveName, EntryName(i)}));
    if (const QString problem = EntryProblem(i); !problem.isEmpty()) throw Exception(problem);
  }
}

QByteArray TZipFile::ReadData(const TZipLocalFile& entry, qint64 offset, qint64 size) {
  QByteArray b;
  // A failed seek leaves b empty, which then fails the size test.
  if (FSource->seek(entry.DataOffset + offset)) b = FSource->read(size);
  // Only a failing or shrunken source gets here: the parse saw these bytes.
  if (b.size() < size) throw Exception(Format(Msg::CannotOpenFileFmt, {FArchiveName, FSource->errorString()}));
  return b;
}

void TZipFile::ExtractEntry(int index, const std::function<void(const char*, qint64)>& sink) {
  CheckIndex(index);
  const TZipLocalFile& f = Files[index];
  const quint16 method = CompressionMethod(index);
  if (const QString problem = EntryProblem(index); !problem.isEmpty()) throw Exception(problem);

  const qint64 compressed = f.Header.CompressedSize;
  // Data cut off by the end of the archive cannot be right; fail before anything comes out.
  if (f.DataPresent < compressed) throw EZipFileCRCError(Format(Msg::ZipCRCErrorFmt, {EntryName(index)}));
  quint32 crc = 0;
  qint64 produced = 0, expected = 0;
  if (method == 0) {
    expected = compressed;
    // Stored data is copied in chunks and checksummed as it passes through.
    for (qint64 done = 0; done < compressed;) {
      const QByteArray b = ReadData(f, done, std::min(ChunkSize, compressed - done));
      crc = ZipCRC32Update(crc, b.constData(), b.size());
      sink(b.constData(), b.size());
      done += b.size();
    }
    produced = compressed;
  } else {
    // Inflate exactly the recorded size; the deflate data carries no check of its own.
    expected = f.Header.UncompressedSize;
    TInflater inf;
    if (!inf.Ready) throw Exception(Msg::ZipInflateError);
    std::vector<char> out(ChunkSize);
    QByteArray in;
    qint64 consumed = 0;
    int rc = Z_OK;
    const auto feed = [&] {
      // Input is refilled only when zlib has used up the previous chunk and compressed data
      // remains, so `in` stays alive while zlib reads from it.
      if (inf.Z.avail_in != 0 || consumed >= compressed) return;
      in = ReadData(f, consumed, std::min(ChunkSize, compressed - consumed));
      consumed += in.size();
      inf.Z.next_in = reinterpret_cast<Bytef*>(in.data());
      inf.Z.avail_in = static_cast<uInt>(in.size());
    };
    while (produced < expected) {
      feed();
      // Output is limited to what remains of the declared size, so a stream that would produce
      // more cannot pass it in this loop.
      const qint64 room = std::min<qint64>(ChunkSize, expected - produced);
      inf.Z.next_out = reinterpret_cast<Bytef*>(out.data());
      inf.Z.avail_out = static_cast<uInt>(room);
      rc = inflate(&inf.Z, Z_NO_FLUSH);
      const qint64 got = room - inf.Z.avail_out;
      if (got > 0) {
        crc = ZipCRC32Update(crc, out.data(), got);
        sink(out.data(), got);
        produced += got;
      }
      if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) break;  // data ended (short output is caught below)
      if (rc != Z_OK) throw Exception(Msg::ZipInflateError);
    }
    // The declared size must be where the deflate data ends: more data would be a cut entry.
    // (An empty entry with no data at all has nothing to end.)
    const bool empty = expected == 0 && compressed == 0;
    // One more byte is asked for: any output means the data runs past the declared size, as for an
    // entry declared as 100 bytes whose stream holds 120, and Z_BUF_ERROR means the input ran out
    // before the stream ended.
    while (produced == expected && rc != Z_STREAM_END && !empty) {
      feed();
      char extra = 0;
      inf.Z.next_out = reinterpret_cast<Bytef*>(&extra);
      inf.Z.avail_out = 1;
      rc = inflate(&inf.Z, Z_NO_FLUSH);
      if (inf.Z.avail_out == 0 || rc == Z_BUF_ERROR)
        throw EZipFileCRCError(Format(Msg::ZipCRCErrorFmt, {EntryName(index)}));
      if (rc != Z_OK && rc != Z_STREAM_END) throw Exception(Msg::ZipInflateError);
    }
  }
  // Output shorter than recorded is never passed off as the entry.
  if (produced != expected || crc != f.Header.CRC32)
    throw EZipFileCRCError(Format(Msg::ZipCRCErrorFmt, {EntryName(index)}));
}

QByteArray TZipFile::ExtractEntry(int index) {
  QByteArray result;
  // Every chunk is appended to one array, so the whole entry is held in memory.
  ExtractEntry(index, [&](const char* data, qint64 size) { result.append(data, size); });
  return result;
}

void TZipFile::ExtractEntryToFile(int index, const QString& fileName) {
  CheckIndex(index);
  // A private name beside the target, renamed over it only when the entry came out whole
  // (no sync to disk: the unpack folder is scratch space of the run).
  QFile part;
  // Up to 17 random names are tried. NewOnly makes an open on a name already taken fail instead of
  // overwriting it, and any other open error ends at once. Names are eight hex digits of a random
  // 32-bit number, such as ".~0000002a".
  for (int attempt = 0; !part.isOpen(); ++attempt) {
    // Short, so that a target name near the file system's limit still has a partner.
    part.setFileName(QFileInfo(fileName).path() +
                     QStringLiteral("/.~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly) && (!part.exists() || attempt >= 16))
      throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, part.errorString()}));
  }
  // The partial file is removed on every way out, exceptions included, until the rename has
  // succeeded.
  struct TRemoveUnlessKept {
    QFile& File;
    bool Keep = false;
    ~TRemoveUnlessKept() {
      if (!Keep) File.remove();
    }
  } guard{part};
  ExtractEntry(index, [&](const char* data, qint64 size) {
    if (part.write(data, size) != size)
      throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, part.errorString()}));
  });
  // A failed flush is caught here with its error text instead of being lost at close.
  if (!part.flush()) throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, part.errorString()}));
  part.close();
  // Entries made on Unix get their permission bits with owner read and write added and the special
  // bits dropped: 04555 becomes 0755.
  if (const quint32 mode = UnixPermissions(index)) part.setPermissions(ToQtPermissions((mode & 0777) | 0600));
  // std::rename takes names in the file system's encoding, hence encodeName; a failure reports the
  // text of errno.
  if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
    throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, QString::fromLocal8Bit(std::strerror(errno))}));
  // The part file now carries the target's name, so the guard must not remove it.
  guard.Keep = true;
}
