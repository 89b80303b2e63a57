/*
 * Writes the Updater's version into an XML file in its data folder, and reports success as a bool
 * rather than as an exception.
 */
#include "config/VersionFile.h"

#include "config/DataFolders.h"
#include "libs/TXMLConfig.h"
#include "libs/UpdaterVersion.h"

#include <exception>

bool WriteVersionFile(const QString& fileName) {
  try {
    TXMLConfig config(GetUpdaterDataFolder() + fileName);
    config.BeginWrite();
    bool saved = false;
    try {
      config.WriteFloat(QString(), QStringLiteral("version"), UpdaterVersion);
      saved = config.Save(false);  // a file that could not be written is no marker
    } catch (...) {
      config.EndWrite();
      throw;
    }
    config.EndWrite();
    return saved;
  } catch (const std::exception&) {
    return false;
  }
}
