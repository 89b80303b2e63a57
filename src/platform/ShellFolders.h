#pragma once
#include <QString>

// Local paths use this separator; server-side database paths keep their own rules.
inline constexpr char PathDelim = '/';

// Shell folder ids the program asks for.
enum : int {
  CSIDL_DESKTOP = 0,
  CSIDL_PERSONAL = 5,
  CSIDL_LOCAL_APPDATA = 28,
  CSIDL_COMMON_APPDATA = 35,
  CSIDL_SYSTEM = 37
};

// Path of a shell folder with one trailing separator; the folder is not created.
// All-users application data is $HV_COMMON_APPDATA, else /var/lib; an unknown id gives "".
QString GetShellFolderPath(int folderId);
