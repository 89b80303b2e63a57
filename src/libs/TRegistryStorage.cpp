/*
 * Keeps form settings in an INI file through TIniFile, one section per key path. The constructor
 * normalises the key path and opens the user's or the machine's file. Each read and write maps
 * Section and SubSection to a section below that path with Key. Booleans and integers are written
 * through WriteString as decimal text, and every write or erasure passes RequireWritable first.
 */
#include "libs/TRegistryStorage.h"

#include "Messages.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TIniFile.h"

#include <QFileInfo>
#include <QStandardPaths>

// A non-empty environment value wins over the configuration folder.
QString TRegistryStorage::UserRegistryFileName() {
  const QString env = qEnvironmentVariable("HV_USER_REGISTRY_FILE");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/halvera/") +
         Msg::RegistryUserFileName;
}

TRegistryStorage::TRegistryStorage(TFormSettingsRegRoot root, bool readOnly, const QString& name,
                                   const QString& keyPath)
    : TStorage(name, readOnly) {
  // Key paths use backslashes, whatever separator the caller's folder-like path had.
  FKeyPath = QString(keyPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
  while (FKeyPath.endsWith(QLatin1Char('\\'))) FKeyPath.chop(1);
  // By now a key path "/A/B/" has become "\A\B": slashes turned into backslashes, then every
  // trailing backslash chopped, while a leading one stays.
  const QString file = root == fsrLocalMachine ? RegistryFileName() : UserRegistryFileName();
  // Only a writable store creates the folder of its file.
  if (!readOnly) ForceDirectoryPath(QFileInfo(file).absolutePath());
  // A read-only store whose file cannot be read keeps FIni null, so its reads return their
  // defaults and FileName is empty.
  try {
    FIni = std::make_unique<TIniFile>(file);
  } catch (const Exception&) {
    if (!readOnly) throw;  // a writer must not replace a file it could not read
  }
}

TRegistryStorage::~TRegistryStorage() = default;

QString TRegistryStorage::FileName() const { return FIni ? FIni->FileName() : QString(); }

// Example: key path "A\B" with a MakeSection result "C" gives "A\B\C"; an empty result gives
// "A\B"; with no key path the MakeSection result stands alone.
QString TRegistryStorage::Key(const QString& section, const QString& subSection) const {
  const QString below = MakeSection(section, subSection);
  if (FKeyPath.isEmpty()) return below;
  return below.isEmpty() ? FKeyPath : FKeyPath + QLatin1Char('\\') + below;
}

// Runs before any writer dereferences FIni, so a read-only store, or one without a file, throws
// instead of writing.
void TRegistryStorage::RequireWritable(const QString& key) const {
  if (ReadOnly() || !FIni) throw Exception(Format(Msg::RegistryCannotWriteFmt, {key, Msg::RegistryReadOnlyStore}));
}

void TRegistryStorage::WriteBool(const QString& section, const QString& ident, const QString& subSection, bool value) {
  // Stored as 1 or 0; ReadBool takes any nonzero integer as true.
  WriteInteger(section, ident, subSection, value ? 1 : 0);
}

void TRegistryStorage::WriteInteger(const QString& section, const QString& ident, const QString& subSection,
                                    int value) {
  WriteString(section, ident, subSection, QString::number(value));
}

void TRegistryStorage::WriteString(const QString& section, const QString& ident, const QString& subSection,
                                   const QString& value) {
  RequireWritable(Key(section, subSection));
  FIni->WriteString(Key(section, subSection), ident, value);
}

bool TRegistryStorage::ReadBool(const QString& section, const QString& ident, const QString& subSection,
                                bool defaultValue) {
  return ReadInteger(section, ident, subSection, defaultValue ? 1 : 0) != 0;
}

int TRegistryStorage::ReadInteger(const QString& section, const QString& ident, const QString& subSection,
                                  int defaultValue) {
  return FIni ? FIni->ReadInteger(Key(section, subSection), ident, defaultValue) : defaultValue;
}

QString TRegistryStorage::ReadString(const QString& section, const QString& ident, const QString& subSection,
                                     const QString& defaultValue) {
  return FIni ? FIni->ReadString(Key(section, subSection), ident, defaultValue) : defaultValue;
}

void TRegistryStorage::EraseSection(const QString& section, const QString& subSection) {
  RequireWritable(Key(section, subSection));
  FIni->EraseSection(Key(section, subSection), true);
}
