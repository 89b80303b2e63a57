#pragma once
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QIODevice;
class TZipRecordReader;

// Raised only when an extracted entry does not match its recorded CRC-32 (or comes out short).
class EZipFileCRCError : public Exception {
public:
  using Exception::Exception;
};

// The 26 bytes that the local header and the central directory record share.
struct TZipHeaderBlock {
  quint16 VersionNeeded = 0;
  quint16 Flags = 0;
  quint16 CompressionMethod = 0;
  quint32 LastModified = 0;  // time and date, as one number
  quint32 CRC32 = 0;
  quint32 CompressedSize = 0;
  quint32 UncompressedSize = 0;
  quint16 FileNameLength = 0;
  quint16 ExtraFieldLength = 0;
};

struct TZipLocalFile {
  quint32 Signature = 0;
  // For an entry followed by a data descriptor, CRC and sizes are those of its central record.
  TZipHeaderBlock Header;
  QByteArray FileName;  // as stored, "/" between folders
  QByteArray ExtraField;
  // The compressed data stays in the source: where it starts and how many of its bytes the
  // source really holds (a truncated archive holds fewer, and such an entry fails its CRC check).
  qint64 HeaderOffset = 0;
  qint64 DataOffset = 0;
  qint64 DataPresent = 0;
};

struct TZipCentralEntry {
  quint32 Signature = 0;  // 0 when the archive had no central record for this entry
  quint16 VersionMadeBy = 0;
  TZipHeaderBlock Header;
  quint16 FileCommentLength = 0;
  quint16 DiskNumberStart = 0;
  quint16 InternalAttributes = 0;
  quint32 ExternalAttributes = 0;
  quint32 RelativeOffset = 0;
  QByteArray FileName, ExtraField, FileComment;
};

struct TZipEndRecord {
  quint32 Signature = 0;
  quint16 DiskNumber = 0;
  quint16 CentralDirDisk = 0;
  quint16 EntriesOnDisk = 0;
  quint16 TotalEntries = 0;
  quint32 CentralDirSize = 0;
  quint32 CentralDirOffset = 0;
  quint16 CommentLength = 0;
};

inline constexpr quint32 ZipLocalFileSignature = 0x04034B50;
inline constexpr quint32 ZipCentralEntrySignature = 0x02014B50;
inline constexpr quint32 ZipEndRecordSignature = 0x06054B50;

// CRC-32 of ISO-HDLC, the ZIP and zlib checksum ("abc" gives 0x352441C2).
quint32 ZipCRC32(const QByteArray& data);
quint32 ZipCRC32Update(quint32 crc, const char* data, qint64 size);

// An entry name that could leave the folder it is unpacked into: empty, absolute (leading "/" or
// "\"), with a drive letter ("C:"), with a ".." part (between "/" or "\"), or holding a NUL.
bool IsSafeEntryName(const QString& name);

// Reader for package archives: local entries one after the other, then the central directory,
// then the end record. The end record and the central directory are read first, so that entries
// whose sizes and CRC follow their data (bit 3, written by streaming producers) can be walked
// with the sizes of their central records. Only headers are kept in memory; entry data is read
// from the source when it is extracted, so the source must stay open as long as entries are
// extracted (LoadFromFile keeps its file open).
class TZipFile {
public:
  TZipFile();
  ~TZipFile();
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;
  TZipFile(TZipFile&&) noexcept;
  TZipFile& operator=(TZipFile&&) noexcept;

  // Raises "Cannot open file \"%s\". %s" when the file cannot be opened for reading.
  void LoadFromFile(const QString& fileName);
  // Parses Stream from its start; never raises for malformed data: parsing stops and Problem
  // tells why. A random-access Stream is used in place and must outlive the extraction; a
  // sequential one is read into memory first. ArchiveName is used in error texts.
  void LoadFromStream(QIODevice& stream, const QString& archiveName = QString());

  int EntryCount() const { return static_cast<int>(Files.size()); }
  QString EntryName(int index) const;
  // Entry names are UTF-8 when flagged so (or given in Info-ZIP's Unicode path field), the bytes
  // as UTF-8 for names made on Unix that read as UTF-8, and code page 437 otherwise.
  // Whole contents of the entry (stored or deflated), CRC-checked.
  QByteArray ExtractEntry(int index);
  // Streams the entry through a fixed buffer into a file that appears only when the whole
  // entry came out with the right CRC; an existing file is replaced. Applies the entry's Unix
  // permission bits (owner read/write always kept). Raises "Cannot create file \"%s\". %s".
  void ExtractEntryToFile(int index, const QString& fileName);
  // Streams the entry to Sink in pieces; the CRC is checked after the last piece, so a sink
  // must be ready to discard what it got when this raises.
  void ExtractEntry(int index, const std::function<void(const char*, qint64)>& sink);

  // Per-entry facts for the unpack. The central record is used when the archive had one.
  bool HasCentralEntry(int index) const;
  quint16 CompressionMethod(int index) const;
  bool IsFolderEntry(int index) const;       // MS-DOS folder attribute 0x10, or name ending in "/"
  quint32 UnixPermissions(int index) const;  // mode bits when made on Unix, else 0
  bool IsSymbolicLink(int index) const;      // made on Unix with the link file type
  // Why the entry cannot be extracted (encryption, a method other than stored and deflate),
  // as the finished error text; empty when it can.
  QString EntryProblem(int index) const;

  // Why the archive as a whole is not sound, as the finished error text ("incomplete or
  // damaged", or a form this reader does not read); empty for a sound archive. A file of 4
  // bytes or fewer and a well-formed archive of no entries are sound. Entries read before the
  // problem stay readable.
  QString Problem() const { return FProblem; }
  bool IsComplete() const { return FProblem.isEmpty(); }
  // Raises, before anything is written: Problem, then the first unsafe name, symbolic link or
  // entry EntryProblem refuses.
  void CheckArchive() const;

  QVector<TZipLocalFile> Files;
  QVector<TZipCentralEntry> CentralDirectory;  // always sized like Files
  TZipEndRecord EndOfCentralDir;
  QByteArray Comment;

private:
  void CheckIndex(int index) const;
  void SetProblem(const QString& problem);
  QString Damaged(const QString& reason) const;
  // Reads the end record and the central directory it points to; false when there is none.
  bool ReadTableOfContents(TZipRecordReader& r, QVector<TZipCentralEntry>& central);
  // Walks the local entries from the start; returns where the walk stopped.
  qint64 ReadLocalEntries(TZipRecordReader& r, const QVector<TZipCentralEntry>& central);
  void MatchTableOfContents(const QVector<TZipCentralEntry>& central, qint64 localEnd);
  QByteArray ReadData(const TZipLocalFile& entry, qint64 offset, qint64 size);

  std::unique_ptr<QIODevice> FOwnedSource;
  QIODevice* FSource = nullptr;
  QString FArchiveName;
  QString FProblem;
};
