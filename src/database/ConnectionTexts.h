#pragma once
#include <QString>
#include <cstdint>

// The textual forms in which the medical database is addressed, and the test whether its
// server is this computer.

// The kind of a connection text of the product's setup INI (values as the INI reader keeps them).
enum TConnectionProtocol : uint8_t { ptTCP = 1, ptNamedPipe = 2, ptSPX = 3, ptLocal = 4 };

// "server:path" (first colon at position 3 or later), "\\server\path", "server@path", or a
// local path (a drive-letter path included, server "127.0.0.1").
void SplitConnectionText(const QString& text, QString& server, QString& path, TConnectionProtocol& protocol);
// The inverse; Path gets a trailing separator. The caller may append a database file name.
QString ComposeConnectionText(const QString& server, const QString& path, TConnectionProtocol protocol);

// A connection string ("server:path") into the server name and the server-side database
// path: split at the first colon; without a colon the server name is empty.
void SplitServicePath(const QString& connectionString, QString& serverName, QString& databasePath);

// This computer's IPv4 addresses, then "127.0.0.1" and "localhost", separated by commas.
QString GetLocalServerNames();
// True when ServerName occurs (case-sensitive) within GetLocalServerNames; never for "".
bool IsLocalServer(const QString& serverName);

// The folder part of a database name: cut after its last "\" or "/"; empty when it holds neither.
QString ExtractDatabaseFolder(const QString& databaseName);
