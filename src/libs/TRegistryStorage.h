#pragma once
#include "libs/TStorage.h"

#include <memory>

class TIniFile;

// Registry roots of a registry store.
enum TFormSettingsRegRoot { fsrCurrentUser, fsrLocalMachine };

// Form settings under a registry key. The registry is an INI-format file: the current user's
// is $HV_USER_REGISTRY_FILE, else registry.ini in the user's configuration folder
// (~/.config/halvera/); the machine's is the read-only registry file of the program. A section
// is the key path (parts joined by "\"), an ident a value name. Writes take effect at once;
// their errors (a file that cannot be written) reach the caller.
class TRegistryStorage : public TStorage {
public:
  TRegistryStorage(TFormSettingsRegRoot root, bool readOnly, const QString& name, const QString& keyPath);
  ~TRegistryStorage() override;

  static QString UserRegistryFileName();
  QString FileName() const;

  QString GetDelimiter() const override { return QStringLiteral("\\"); }
  void WriteBool(const QString& section, const QString& ident, const QString& subSection, bool value) override;
  void WriteInteger(const QString& section, const QString& ident, const QString& subSection, int value) override;
  void WriteString(const QString& section, const QString& ident, const QString& subSection,
                   const QString& value) override;
  bool ReadBool(const QString& section, const QString& ident, const QString& subSection, bool defaultValue) override;
  int ReadInteger(const QString& section, const QString& ident, const QString& subSection, int defaultValue) override;
  QString ReadString(const QString& section, const QString& ident, const QString& subSection,
                     const QString& defaultValue) override;
  // Deletes the key with everything below it.
  void EraseSection(const QString& section, const QString& subSection) override;

private:
  QString Key(const QString& section, const QString& subSection) const;
  void RequireWritable(const QString& key) const;

  QString FKeyPath;
  std::unique_ptr<TIniFile> FIni;  // null when the file cannot be read: every read gives its default
};
