/*
 * Holds the medical database's location and login, and copies them into a TFbDatabase as one
 * connection string plus connect parameters.
 */
#include "config/TDBParameters.h"

#include "database/fb/TFbDatabase.h"
#include "libs/Utilities.h"
#include "platform/Format.h"

// The library name is resolved only here; assigning LibraryName later bypasses
// LocateClientLibrary.
TDBParameters::TDBParameters(const QString& libraryName) : LibraryName(LocateClientLibrary(libraryName)) {}

QString TDBParameters::GetConnectionString() const {
  return Format("%s:%s%s", {Server, IncludeTrailingSeparator(Path), Database});
}

// Sets the database name from GetConnectionString and copies each field; a null database is
// ignored.
void TDBParameters::AssignTo(TFbDatabase* database) const {
  if (!database) return;
  database->SetDBName(GetConnectionString());
  TFbConnectParams& params = database->ConnectParams();
  params.UserName = UserName;
  params.Password = Password;
  params.RoleName = RoleName;
  params.CharSet = Charset;
  database->SetSQLDialect(Dialect);
  database->SetLibraryName(LibraryName);
}
