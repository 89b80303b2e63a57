/*
 * Converts between connection texts and their server, path and protocol parts, and tells whether a
 * server name belongs to this computer. SplitConnectionText and ComposeConnectionText use the same
 * separators, ':' for TCP and '@' for SPX, and IsLocalServer searches the text that
 * GetLocalServerNames builds.
 */
#include "database/ConnectionTexts.h"

#include "libs/Utilities.h"
#include "platform/Format.h"

#include <algorithm>

namespace {
const char* const LoopbackAddress = "127.0.0.1";
}

void SplitConnectionText(const QString& text, QString& server, QString& path, TConnectionProtocol& protocol) {
  server = QString::fromLatin1(LoopbackAddress);
  path.clear();
  protocol = ptLocal;
  // Output values are set before this check, so a text of 0 or 1 characters gives the loopback
  // server, an empty path and ptLocal.
  if (text.size() < 2) return;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  // For example, "db1:/data/x.fdb" has its colon at 3 and splits into "db1" and "/data/x.fdb".
  // "C:\data" has its colon at 1 and falls through.
  if (colon >= 2) {  // a colon at position 1 or 2 is a drive letter's
    protocol = ptTCP;
    server = text.left(colon);
    path = text.mid(colon + 1);
  } else if (at >= 0) {
    protocol = ptSPX;
    server = text.left(at);
    path = text.mid(at + 1);
  } else if (text.startsWith(QLatin1String("\\\\"))) {
    protocol = ptNamedPipe;
    path = text;
    const qsizetype slash = text.indexOf(QLatin1Char('\\'), 2);
    // For "\\srv\db\x.fdb" the slash is at 5, so the server is "\\srv" and the path keeps the
    // whole text.
    server = slash < 0 ? text : text.left(slash);
  } else {
    path = text;
  }
}

QString ComposeConnectionText(const QString& server, const QString& path, TConnectionProtocol protocol) {
  const QString folder = IncludeTrailingSeparator(path);
  switch (protocol) {
    case ptTCP: return Format("%s:%s", {server, folder});
    case ptSPX: return Format("%s@%s", {server, folder});
    case ptNamedPipe:
    case ptLocal: break;
  }
  // For named-pipe and local texts the server is dropped, so only the folder is returned.
  return folder;
}

void SplitServicePath(const QString& connectionString, QString& serverName, QString& databasePath) {
  const qsizetype colon = connectionString.indexOf(QLatin1Char(':'));
  serverName = colon < 0 ? QString() : connectionString.left(colon);
  databasePath = colon < 0 ? connectionString : connectionString.mid(colon + 1);
}

QString GetLocalServerNames() {
  QString names = GetLocalIPAddresses();
  if (!names.isEmpty()) names += QLatin1Char(',');
  return names + QString::fromLatin1(LoopbackAddress) + QStringLiteral(",localhost");
}

bool IsLocalServer(const QString& serverName) {
  // This is a substring search, so a part of a name such as "local" also matches.
  return !serverName.isEmpty() && GetLocalServerNames().contains(serverName, Qt::CaseSensitive);
}

QString ExtractDatabaseFolder(const QString& databaseName) {
  const qsizetype last =
      std::max(databaseName.lastIndexOf(QLatin1Char('\\')), databaseName.lastIndexOf(QLatin1Char('/')));
  // Without any separator lastIndexOf gives -1, so left(0) returns an empty string. For example,
  // "C:\db\x.fdb" gives "C:\db\".
  return databaseName.left(last + 1);
}
