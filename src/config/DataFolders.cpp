/*
 * Builds the all-users data folder paths from the shell folder and message names, each ending in
 * the path delimiter.
 */
#include "config/DataFolders.h"

#include "Messages.h"
#include "platform/ShellFolders.h"

QString GetProductDataFolder() {
  return GetShellFolderPath(CSIDL_COMMON_APPDATA) + Msg::CompanyName + PathDelim + Msg::ProductName + PathDelim;
}

QString GetUpdaterDataFolder() { return GetProductDataFolder() + Msg::UpdaterName + PathDelim; }
