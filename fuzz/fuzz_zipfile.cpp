// libFuzzer target: any bytes as a package archive, every entry extracted.
#include "packages/TZipFile.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.LoadFromStream(buffer, QStringLiteral("fuzz.zip"));
  for (int i = 0; i < zip.EntryCount(); ++i) {
    (void)zip.EntryName(i);
    (void)zip.IsFolderEntry(i);
    (void)zip.UnixPermissions(i);
    (void)zip.IsSymbolicLink(i);
    (void)IsSafeEntryName(zip.EntryName(i));
    try {
      // Streamed, so a declared size of gigabytes costs no memory.
      qint64 total = 0;
      zip.ExtractEntry(i, [&](const char*, qint64 n) { total += n; });
      if (total !=
          (zip.CompressionMethod(i) == 0 ? zip.Files[i].Header.CompressedSize : zip.Files[i].Header.UncompressedSize))
        __builtin_trap();  // a short entry must never pass as extracted
    } catch (const Exception&) {
    }
  }
  try {
    zip.CheckArchive();
  } catch (const Exception&) {
  }
  (void)zip.IsComplete();
  return 0;
}
