/*
 * Backs form settings with one TXMLConfig per store. The constructor fixes the file name from the
 * base folder, the optional subfolder and the store name, then either loads that file (reader) or
 * opens an empty writing document (writer). Each Read and Write call builds its section path with
 * MakeSection and hands it to the config. A writer's values stay in memory until the destructor
 * saves the whole document.
 */
#include "libs/TXMLStorage.h"

#include "libs/TXMLConfig.h"
#include "libs/Utilities.h"
#include "platform/ShellFolders.h"

#include <QStandardPaths>

QString TXMLStorage::BaseFolder(TFormSettingsXMLRoot location) {
  switch (location) {
    case fsxUser: return GetShellFolderPath(CSIDL_PERSONAL);
    // No all-users documents folder here: the all-users data folder serves.
    case fsxAllUsers: return GetShellFolderPath(CSIDL_COMMON_APPDATA);
    case fsxUserAppData: return GetShellFolderPath(CSIDL_LOCAL_APPDATA);
    case fsxAllUsersAppData: return GetShellFolderPath(CSIDL_COMMON_APPDATA);
    case fsxNone: break;
  }
  return QString();
}

TXMLStorage::TXMLStorage(TFormSettingsXMLRoot location, bool readOnly, const QString& name, const QString& subFolder)
    : TStorage(name, readOnly), FConfig(std::make_unique<TXMLConfig>()) {
  QString folder = BaseFolder(location);
  // The subfolder is appended to the base folder as given, then gets PathDelim when it lacks one,
  // so the store name lands inside it rather than being glued to the folder name.
  if (!subFolder.isEmpty()) folder += AppendCharIfMissing(subFolder, QLatin1Char(PathDelim));
  // For fsxNone with no subfolder the folder stays empty: no folder is created and the file is
  // just "<name>.config", relative to the working folder.
  if (!folder.isEmpty()) ForceDirectoryPath(folder);
  FConfig->SetFileName(folder + name + QStringLiteral(".config"));
  try {
    // Only one mode is opened per store. A reader never gets a writing document, so its Write
    // calls do nothing, and a writer never loads the file.
    if (readOnly)
      FConfig->Load(false);
    else
      FConfig->BeginWrite();
  } catch (const std::exception&) {
    // A missing or unreadable file reads as empty.
  }
}

TXMLStorage::~TXMLStorage() {
  // A reader never writes the file back.
  if (ReadOnly()) return;
  // Written once, here; a failed save leaves the old file and reports nothing.
  if (FConfig->Save(false)) FConfig->EndWrite();
}

QString TXMLStorage::FileName() const { return FConfig->FileName(); }

void TXMLStorage::WriteBool(const QString& section, const QString& ident, const QString& subSection, bool value) {
  // Each call appends a new key element, so the same ident written twice during one store's life
  // is saved twice.
  FConfig->WriteBool(MakeSection(section, subSection), ident, value);
}

void TXMLStorage::WriteInteger(const QString& section, const QString& ident, const QString& subSection, int value) {
  FConfig->WriteInteger(MakeSection(section, subSection), ident, value);
}

void TXMLStorage::WriteString(const QString& section, const QString& ident, const QString& subSection,
                              const QString& value) {
  FConfig->WriteString(MakeSection(section, subSection), ident, value);
}

bool TXMLStorage::ReadBool(const QString& section, const QString& ident, const QString& subSection, bool defaultValue) {
  // For a writer the config's text was never loaded, so these reads return defaultValue even for
  // keys written earlier.
  return FConfig->ReadBool(MakeSection(section, subSection), ident, defaultValue);
}

int TXMLStorage::ReadInteger(const QString& section, const QString& ident, const QString& subSection,
                             int defaultValue) {
  return FConfig->ReadInteger(MakeSection(section, subSection), ident, defaultValue);
}

QString TXMLStorage::ReadString(const QString& section, const QString& ident, const QString& subSection,
                                const QString& defaultValue) {
  return FConfig->ReadString(MakeSection(section, subSection), ident, defaultValue);
}
