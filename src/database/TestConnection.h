#pragma once
#include <QByteArray>
#include <QString>
#include "database/fb/TFbParamBlock.h"

// The parameter block of the connection test: version 1, user name (28), password (29),
// the SQL role (60) only when RoleName is not empty, then the connect timeout (57) when
// above 0. Values are UTF-8 bytes; a value over 255 bytes raises ERangeError.
QByteArray BuildTestConnectionBlock(const QString& userName, const QString& password, const QString& roleName,
                                    int connectTimeout = FbDefaultConnectTimeout);

// Attaches to the database once and detaches again. Raises TTestConnectionException with
// the client library's first message, followed by the database name tried, and the attach
// error code when the attach fails, a plain
// Exception when the detach fails, and whatever loading the library (LibraryName, or
// "gds32.dll" when empty) raises.
void TestDatabaseConnection(const QString& userName, const QString& password, const QString& databaseName,
                            const QString& libraryName, const QString& roleName,
                            int connectTimeout = FbDefaultConnectTimeout);
