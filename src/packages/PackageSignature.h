#pragma once
#include "libs/TOperationHost.h"
#include "libs/TrustedKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Minisign signatures of package archives ("hvpack_N.zip.minisig" beside the archive), checked
// with the keys the practice trusts before a package is unpacked.

struct TSignatureCheck {
  bool Passed = false;
  QString KeyId;   // the key id the signature names, as minisign prints it; empty when unreadable
  QString Reason;  // why it was refused: a sentence naming the key id
};

// Checks File against Signature (the text of a ".minisig" file named SignatureName): a key of
// Keys with the signature's key id, the signature over the file (the BLAKE2b-512 hash of the file
// for "ED", the file itself for the legacy "Ed"), the global signature over the signature and
// the trusted comment, and a trusted comment that names FileName ("file:FileName"). Raises only
// when File cannot be read.
TSignatureCheck CheckPackageSignature(const QByteArray& signature, const QString& signatureName, const QString& file,
                                      const QString& fileName, const QList<TTrustedKey>& keys);

// Checks package Number's archive at Archive against Signature (none: the server offers none).
// A refused package is discarded (Discard) and raises the finished message naming the package,
// the key id and the reason. Returns the key id of a passed one.
QString RequirePackageSignature(int number, const QString& archive, const std::optional<QByteArray>& signature,
                                const QList<TTrustedKey>& keys, const std::function<void()>& discard);

// Checks the cached archives of packages Installed+1 .. Available against the signatures cached
// beside them, before anything of them is unpacked; a refused archive is deleted from the cache
// with its signature, a passed one is a run-log line. An archive missing from the cache is left
// to the unpack to report.
void VerifyCachedPackages(TOperationHost& host, const QList<TTrustedKey>& keys, int installed, int available);

// The name of the signature file of Archive (a path or a file name).
QString SignatureFileName(const QString& archive);
