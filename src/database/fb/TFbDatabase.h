#pragma once
#include <QString>

// Login values sent in the database parameter block.
struct TFbConnectParams {
  QString UserName;
  QString Password;
  QString RoleName;  // sent only when not empty
  QString CharSet;   // connection character set (lc_ctype)
};

// The program's connection to the medical database: where and how to attach.
// The connection itself (open, close, queries) is added beside these settings.
class TFbDatabase {
public:
  TFbDatabase() = default;
  TFbDatabase(const TFbDatabase&) = delete;
  TFbDatabase& operator=(const TFbDatabase&) = delete;

  const QString& DBName() const { return FDBName; }
  void SetDBName(const QString& name) { FDBName = name; }
  TFbConnectParams& ConnectParams() { return FConnectParams; }
  const TFbConnectParams& ConnectParams() const { return FConnectParams; }
  int SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(int dialect) { FSQLDialect = dialect; }
  const QString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(const QString& name) { FLibraryName = name; }

private:
  QString FDBName;
  TFbConnectParams FConnectParams{QString(), QString(), QString(), QStringLiteral("NONE")};
  int FSQLDialect = 3;
  QString FLibraryName = QStringLiteral("gds32.dll");
};
