/*
 * Builds a parameter block from the login, role and timeout, then attaches once through the client
 * library and detaches again, turning either failure into an exception. BuildTestConnectionBlock
 * feeds TestDatabaseConnection, and the library object comes from the shared cache behind
 * TFbClientLibrary::Load.
 */
#include "database/TestConnection.h"
#include "database/TTestConnectionException.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbParamBlock.h"

QByteArray BuildTestConnectionBlock(const QString& userName, const QString& password, const QString& roleName,
                                    int connectTimeout) {
  TFbParamBlock block;
  block.AddString(isc_dpb_user_name, userName, "user_name");
  block.AddString(isc_dpb_password, password, "password");
  if (!roleName.isEmpty()) block.AddString(isc_dpb_sql_role_name, roleName, "sql_role_name");
  block.AddConnectTimeout(connectTimeout);
  return block.Bytes();
}

void TestDatabaseConnection(const QString& userName, const QString& password, const QString& databaseName,
                            const QString& libraryName, const QString& roleName, int connectTimeout) {
  // An empty name falls back to "gds32.dll", which Load maps to the platform's client library
  // file.
  auto& library = TFbClientLibrary::Load(libraryName.isEmpty() ? QStringLiteral("gds32.dll") : libraryName);
  const QByteArray block = BuildTestConnectionBlock(userName, password, roleName, connectTimeout);
  const QByteArray name = databaseName.toUtf8();
  ISC_STATUS_ARRAY status = {};
  isc_db_handle handle = 0;
  // The status vector starts zeroed and the handle at 0, so the attach fills a fresh handle.
  const ISC_STATUS code = library.isc_attach_database(status, 0, name.constData(), &handle,
                                                      static_cast<short>(block.size()), block.constData());
  // Only a positive return counts as failure; that code becomes the exception's error code, and
  // only the first status message is kept.
  if (code > 0)
    throw TTestConnectionException(FbAttachErrorText(FbStatusText(library, status, true), databaseName),
                                   static_cast<std::int32_t>(code));
  library.isc_detach_database(status, &handle);
  // A failed detach carries no code, so it raises a plain Exception.
  if (FbFailed(status)) throw Exception(FbStatusText(library, status, true));
}
