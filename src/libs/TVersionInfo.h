#pragma once
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

// The fixed version numbers of a file, as a version resource holds them.
struct TFixedFileInfo {
  uint32_t FileVersionMS = 0;  // major * 65536 + minor
  uint32_t FileVersionLS = 0;  // release * 65536 + build
  uint32_t ProductVersionMS = 0;
  uint32_t ProductVersionLS = 0;
  uint32_t FileFlags = 0;  // 0x01 debug, 0x02 pre-release, 0x08 private, 0x20 special
};

// What a version resource holds besides the numbers: its string values ("FileDescription",
// "LegalCopyright", "CompanyName", "Comments", ...) and the locale of its first translation.
struct TVersionStrings {
  QMap<QString, QString> Values;
  QString Locale;  // "en_US"; empty when the resource names none
};

// A minimal reader of a file's fixed version numbers. On this platform the numbers are
// compiled into the program from the project version, so only the running program's own
// file carries version information; any other file reads as not valid.
class TVersionInfo {
public:
  explicit TVersionInfo(const QString& fileName);
  // The running program's own version.
  static TVersionInfo Own();
  // A reader that found Info and Strings in FileName (for texts built from other files' versions).
  TVersionInfo(const QString& fileName, const TFixedFileInfo& info, const TVersionStrings& strings);

  const QString& FileName() const { return FFileName; }
  bool Valid() const { return FInfo.has_value(); }
  const std::optional<TFixedFileInfo>& FixedFileInfo() const { return FInfo; }

  // The file version's high and low parts (both 0 when not valid).
  struct TLongVersion {
    uint32_t High = 0;
    uint32_t Low = 0;
  };
  TLongVersion FileLongVersion() const;

  // A string value of the resource; empty when it lacks it or is not valid.
  QString StringValue(const QString& key) const { return FStrings.Values.value(key); }
  const QString& Locale() const { return FStrings.Locale; }

  int Major() const { return static_cast<int>(FileLongVersion().High >> 16); }
  int Minor() const { return static_cast<int>(FileLongVersion().High & 0xFFFF); }
  int Release() const { return static_cast<int>(FileLongVersion().Low >> 16); }
  int Build() const { return static_cast<int>(FileLongVersion().Low & 0xFFFF); }

private:
  QString FFileName;
  std::optional<TFixedFileInfo> FInfo;
  TVersionStrings FStrings;
};
