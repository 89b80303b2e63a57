#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// A Windows INI file (the product's setup INI, the registry stand-in) with the semantics of
// the Windows profile-string functions:
// - section and key names are matched without regard to case, around blanks trimmed;
//   the first matching section and the first matching key count;
// - values are trimmed of ASCII blanks, and one pair of matching surrounding quotes is
//   removed; a written value that reading would change so is written inside double quotes;
// - a missing file reads as empty; an existing file that cannot be read raises;
// - integers are decimal or 0x hexadecimal, any other text gives the default;
// - a write replaces one key's line (or adds it) and keeps the rest of the file as it was.
// The file's bytes are Windows-1252. Every write goes at once to a temporary file in the same
// folder, flushed to disk and renamed over the file, so the file is never left half written.
class TIniFile {
public:
  enum TCreateMode {
    cmDefault,    // a new file gets the usual permissions; an existing one keeps its own
    cmOwnerOnly,  // the file is readable and writable by its owner only (it holds passwords)
  };

  explicit TIniFile(const QString& fileName, TCreateMode mode = cmDefault);

  const QString& FileName() const { return FFileName; }

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  // Removes the section with its keys, and with SubSections also every section whose name
  // continues it with a backslash (the sub-keys of a registry key). Written at once.
  void EraseSection(const QString& section, bool subSections);

private:
  struct TLocation {
    int SectionLine = -1;  // index of the "[section]" line, -1 when absent
    int KeyLine = -1;      // index of the key's line, -1 when absent
    int InsertAt = -1;     // where a new key of the section goes
  };
  TLocation Locate(const QString& section, const QString& key) const;
  std::optional<QString> RawValue(const QString& section, const QString& key) const;
  void Save() const;

  QString FFileName;
  TCreateMode FMode;
  QStringList FLines;
  QString FLineBreak = QStringLiteral("\r\n");
  bool FEndsWithBreak = true;
};

// Integer text as the INI and settings readers accept it: optional sign, then decimal
// digits or 0x and hexadecimal digits; nothing else, no blanks. False when not such a
// number or out of range.
bool TryParseInteger(const QString& text, qint64& value);
bool TryParseInteger(const QString& text, int& value);
