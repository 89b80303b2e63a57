#pragma once
#include "TestFiles.h"

#include <QByteArray>
#include <QString>

// Settings files WebUpdate.conf for tests, written the way the program's own files look.
// A null value leaves its key out of the file; an empty one writes an empty element.
struct TSettingsValues {
  QString Server = QStringLiteral("https://updates.example/");
  QString Download = QStringLiteral("hvrelease");
  QString Firebird = QStringLiteral("/opt/firebird/");
  QString UseGbak = QStringLiteral("FALSE");
  QString SkipNonExistingScriptCommands = QStringLiteral("FALSE");
  QString CheckEmptyFiles = QStringLiteral("FALSE");
  QString VerifyBackup;  // left out: verified
  QString Rehearse;      // left out: not rehearsed
  QString CommonFolder;
  QString DbServer = QStringLiteral("127.0.0.1");
  QString DbPath = QStringLiteral("/srv/db");
  QString Database = QStringLiteral("medical.fdb");
  QString User = QStringLiteral("SYSDBA");
  QString Password;  // as stored: already scrambled
  QString Charset = QStringLiteral("NONE");
  QString Dialect = QStringLiteral("3");
  QString Library = QStringLiteral("libfbclient.so.2");
};

QByteArray SettingsDocument(const TSettingsValues& values);

class TTestDatabase;
// Settings that point at Db as its owner, with a fresh common folder at CommonFolder.
TSettingsValues DatabaseSettings(const TTestDatabase& db, const QString& commonFolder);
class TTestEnvironment;
// WebUpdate.conf in Env's Updater data folder: Db with a fresh common folder "common" below
// Env, and the update server at Server when one is given.
void WriteDatabaseSettings(const TTestEnvironment& env, const TTestDatabase& db, const QString& server = QString());
// A folder that passes as the product's common folder (it holds the marker file hvsetup.ini).
// Returns its path without a trailing separator.
QString MakeCommonFolder(const QString& path);
