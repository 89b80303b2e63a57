#include "packages/TZipFile.h"

#include "Messages.h"
#include "libs/Format.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 ChunkSize = 256 * 1024;

// Sequential little-endian reads; bytes missing at the end of the stream read as zeros.
class TRecordReader {
public:
  explicit TRecordReader(QIODevice& s) : FStream(s), FSize(s.size()) {}
  qint64 Pos() const { return FStream.pos(); }
  bool AtEnd() const { return FStream.pos() >= FSize; }
  qint64 Size() const { return FSize; }

  QByteArray Bytes(qint64 count) {
    QByteArray b = FStream.read(count);
    if (b.size() < count) b.append(QByteArray(count - b.size(), '\0'));
    return b;
  }
  quint16 U16() { return LE16(Bytes(2).constData()); }
  quint32 U32() { return LE32(Bytes(4).constData()); }
  // Moves past Count bytes without reading them; returns how many the stream held.
  qint64 Skip(qint64 count) {
    const qint64 present = std::clamp<qint64>(FSize - Pos(), 0, count);
    FStream.seek(Pos() + present);
    return present;
  }
  TZipHeaderBlock Block() {
    const QByteArray b = Bytes(26);
    const char* p = b.constData();
    TZipHeaderBlock h;
    h.VersionNeeded = LE16(p);
    h.Flags = LE16(p + 2);
    h.CompressionMethod = LE16(p + 4);
    h.LastModified = LE32(p + 6);
    h.CRC32 = LE32(p + 10);
    h.CompressedSize = LE32(p + 14);
    h.UncompressedSize = LE32(p + 18);
    h.FileNameLength = LE16(p + 22);
    h.ExtraFieldLength = LE16(p + 24);
    return h;
  }

private:
  static quint16 LE16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
  }
  static quint32 LE32(const char* p) {
    return static_cast<quint32>(LE16(p)) | (static_cast<quint32>(LE16(p + 2)) << 16);
  }

  QIODevice& FStream;
  qint64 FSize;
};

// zlib's raw-deflate inflater, released on every way out.
struct TInflater {
  z_stream Z{};
  bool Ready = false;
  TInflater() { Ready = inflateInit2(&Z, -MAX_WBITS) == Z_OK; }
  ~TInflater() {
    if (Ready) inflateEnd(&Z);
  }
};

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
    const uInt n = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
    c = crc32(c, reinterpret_cast<const Bytef*>(data), n);
    data += n;
    size -= n;
  }
  return static_cast<quint32>(c);
}

quint32 ZipCRC32(const QByteArray& data) { return ZipCRC32Update(0, data.constData(), data.size()); }

bool IsSafeEntryName(const QString& name) {
  if (name.isEmpty() || name.contains(QChar(0))) return false;
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].unicode() < 128 && name[0].isLetter()) return false;
  QString parts = name;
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
  if (FSource == file.get()) FOwnedSource = std::move(file);
}

void TZipFile::LoadFromStream(QIODevice& stream, const QString& archiveName) {
  // Entry data is read from the source later, so a new load replaces what an earlier one read.
  Files.clear();
  CentralDirectory.clear();
  EndOfCentralDir = TZipEndRecord();
  Comment.clear();
  FCentralRecordsRead = 0;
  FArchiveName = archiveName;
  std::unique_ptr<QIODevice> owned;
  FSource = &stream;
  if (stream.isSequential()) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(stream.readAll());
    buffer->open(QIODevice::ReadOnly);
    FSource = buffer.get();
    owned = std::move(buffer);
  }
  FOwnedSource = std::move(owned);

  TRecordReader r(*FSource);
  quint32 signature = 0;
  // The first local header is looked for in steps of 4 bytes.
  for (;;) {
    signature = r.U32();
    if (r.AtEnd()) return;
    if (signature == ZipLocalFileSignature) break;
  }
  while (signature == ZipLocalFileSignature) {
    TZipLocalFile f;
    f.Signature = signature;
    f.Header = r.Block();
    f.FileName = r.Bytes(f.Header.FileNameLength);
    f.ExtraField = r.Bytes(f.Header.ExtraFieldLength);
    f.DataOffset = r.Pos();
    f.DataPresent = r.Skip(f.Header.CompressedSize);
    Files.append(f);
    CentralDirectory.append(TZipCentralEntry());
    signature = r.U32();
  }
  // Central records pair with the local entries by position; records beyond them are read
  // past and ignored, missing ones stay zero-filled.
  while (signature == ZipCentralEntrySignature) {
    TZipCentralEntry c;
    c.Signature = signature;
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
    if (FCentralRecordsRead < Files.size()) CentralDirectory[FCentralRecordsRead] = c;
    ++FCentralRecordsRead;
    signature = r.U32();
  }
  if (signature == ZipEndRecordSignature) {
    EndOfCentralDir.Signature = signature;
    EndOfCentralDir.DiskNumber = r.U16();
    EndOfCentralDir.CentralDirDisk = r.U16();
    EndOfCentralDir.EntriesOnDisk = r.U16();
    EndOfCentralDir.TotalEntries = r.U16();
    EndOfCentralDir.CentralDirSize = r.U32();
    EndOfCentralDir.CentralDirOffset = r.U32();
    EndOfCentralDir.CommentLength = r.U16();
    Comment = r.Bytes(EndOfCentralDir.CommentLength);
  }
}

QString TZipFile::EntryName(int index) const {
  CheckIndex(index);
  // Names are UTF-8 when they read as UTF-8 (zip and Python write them so); else 8-bit text.
  const QByteArray& raw = Files[index].FileName;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = utf8.decode(raw);
  return utf8.hasError() ? QString::fromLatin1(raw) : name;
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
  if (HasCentralEntry(index) && (CentralDirectory[index].ExternalAttributes & 0x10)) return true;
  return Files[index].FileName.endsWith('/');
}

quint32 TZipFile::UnixPermissions(int index) const {
  if (!HasCentralEntry(index)) return 0;
  const TZipCentralEntry& c = CentralDirectory[index];
  constexpr int MadeOnUnix = 3;
  if ((c.VersionMadeBy >> 8) != MadeOnUnix) return 0;
  return (c.ExternalAttributes >> 16) & 07777;
}

void TZipFile::CheckEntryNames() const {
  for (int i = 0; i < EntryCount(); ++i)
    if (!IsSafeEntryName(EntryName(i)))
      throw Exception(Format(Msg::ZipUnsafeEntryNameFmt, {FArchiveName, EntryName(i)}));
}

bool TZipFile::IsComplete() const {
  return EndOfCentralDir.Signature == ZipEndRecordSignature && FCentralRecordsRead == EntryCount() &&
         EndOfCentralDir.TotalEntries == (EntryCount() & 0xFFFF);
}

QByteArray TZipFile::ReadData(const TZipLocalFile& entry, qint64 offset, qint64 size) {
  QByteArray b;
  if (FSource->seek(entry.DataOffset + offset)) b = FSource->read(size);
  // Only a failing or shrunken source gets here: the parse saw these bytes.
  if (b.size() < size) throw Exception(Format(Msg::CannotOpenFileFmt, {FArchiveName, FSource->errorString()}));
  return b;
}

void TZipFile::ExtractEntry(int index, const std::function<void(const char*, qint64)>& sink) {
  CheckIndex(index);
  const TZipLocalFile& f = Files[index];
  const quint16 method = CompressionMethod(index);
  constexpr quint16 Encrypted = 0x0001, DataDescriptor = 0x0008;
  if ((f.Header.Flags & (Encrypted | DataDescriptor)) || (method != 0 && method != 8))
    throw Exception(Format(Msg::ZipUnsupportedEntryFmt, {EntryName(index), static_cast<int>(method)}));

  const qint64 compressed = f.Header.CompressedSize;
  // Data cut off by the end of the archive cannot be right; fail before anything comes out.
  if (f.DataPresent < compressed) throw EZipFileCRCError(Format(Msg::ZipCRCErrorFmt, {EntryName(index)}));
  quint32 crc = 0;
  qint64 produced = 0, expected = 0;
  if (method == 0) {
    expected = compressed;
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
    while (produced < expected) {
      if (inf.Z.avail_in == 0 && consumed < compressed) {
        in = ReadData(f, consumed, std::min(ChunkSize, compressed - consumed));
        consumed += in.size();
        inf.Z.next_in = reinterpret_cast<Bytef*>(in.data());
        inf.Z.avail_in = static_cast<uInt>(in.size());
      }
      const qint64 room = std::min<qint64>(ChunkSize, expected - produced);
      inf.Z.next_out = reinterpret_cast<Bytef*>(out.data());
      inf.Z.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&inf.Z, Z_NO_FLUSH);
      const qint64 got = room - inf.Z.avail_out;
      if (got > 0) {
        crc = ZipCRC32Update(crc, out.data(), got);
        sink(out.data(), got);
        produced += got;
      }
      if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) break;  // data ended (short output is caught below)
      if (rc != Z_OK) throw Exception(Msg::ZipInflateError);
    }
  }
  // Output shorter than recorded is never passed off as the entry.
  if (produced != expected || crc != f.Header.CRC32)
    throw EZipFileCRCError(Format(Msg::ZipCRCErrorFmt, {EntryName(index)}));
}

QByteArray TZipFile::ExtractEntry(int index) {
  QByteArray result;
  ExtractEntry(index, [&](const char* data, qint64 size) { result.append(data, size); });
  return result;
}

void TZipFile::ExtractEntryToFile(int index, const QString& fileName) {
  CheckIndex(index);
  // A private name beside the target, renamed over it only when the entry came out whole
  // (no sync to disk: the unpack folder is scratch space of the run).
  QFile part;
  for (int attempt = 0; !part.isOpen(); ++attempt) {
    part.setFileName(fileName + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly) && (!part.exists() || attempt >= 16))
      throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, part.errorString()}));
  }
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
  if (!part.flush()) throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, part.errorString()}));
  part.close();
  if (const quint32 mode = UnixPermissions(index))
    part.setPermissions(ToQtPermissions((mode & 0777) | 0600));
  if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
    throw Exception(Format(Msg::CannotCreateFileFmt, {fileName, QString::fromLocal8Bit(std::strerror(errno))}));
  guard.Keep = true;
}
