#include "SettingsFiles.h"

#include "TTestDatabase.h"
#include "TempDir.h"
#include "libs/AESCryptographic.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
void Element(QByteArray& out, int depth, const char* name, const QString& value) {
  if (value.isNull()) return;
  out += QByteArray(depth * 2, ' ') + '<' + name + '>' + value.toHtmlEscaped().toUtf8() + "</" + name + ">\r\n";
}
}  // namespace

QByteArray SettingsDocument(const TSettingsValues& v) {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<configuration>\r\n";
  out += "  <internet>\r\n";
  Element(out, 2, "server", v.Server);
  Element(out, 2, "download", v.Download);
  out += "  </internet>\r\n  <firebird>\r\n";
  Element(out, 2, "firebird", v.Firebird);
  Element(out, 2, "usegbak", v.UseGbak);
  out += "  </firebird>\r\n  <other>\r\n";
  Element(out, 2, "skipnonexistingscriptcommands", v.SkipNonExistingScriptCommands);
  Element(out, 2, "checkemptyfiles", v.CheckEmptyFiles);
  Element(out, 2, "verifybackup", v.VerifyBackup);
  Element(out, 2, "rehearse", v.Rehearse);
  out += "  </other>\r\n  <hv>\r\n";
  Element(out, 2, "commonfolder", v.CommonFolder);
  out += "    <medical>\r\n";
  Element(out, 3, "server", v.DbServer);
  Element(out, 3, "path", v.DbPath);
  Element(out, 3, "database", v.Database);
  Element(out, 3, "user", v.User);
  Element(out, 3, "password", v.Password);
  Element(out, 3, "charset", v.Charset);
  Element(out, 3, "dialect", v.Dialect);
  Element(out, 3, "library", v.Library);
  out += "    </medical>\r\n  </hv>\r\n</configuration>\r\n";
  return out;
}

QString MakeCommonFolder(const QString& path) {
  WriteFile(path + QStringLiteral("/hvsetup.ini"), "[SYSTEM]\r\n");
  return path;
}

void WriteDatabaseSettings(const TTestEnvironment& env, const TTestDatabase& db, const QString& server) {
  TSettingsValues values = DatabaseSettings(db, env.File(QStringLiteral("common")));
  if (!server.isEmpty()) values.Server = server;
  WriteFile(env.UpdaterDataFolder() + QStringLiteral("WebUpdate.conf"), SettingsDocument(values));
}

TSettingsValues DatabaseSettings(const TTestDatabase& db, const QString& commonFolder) {
  TSettingsValues values;
  values.CommonFolder = MakeCommonFolder(commonFolder);
  values.DbServer = "127.0.0.1";
  values.DbPath = QFileInfo(db.FilePath()).absolutePath();
  values.Database = QFileInfo(db.FilePath()).fileName();
  values.User = db.UserName();
  values.Password = ScramblePasswordText(db.Password());
  values.Charset = "WIN1252";
  values.Dialect = "3";
  values.Library = "gds32.dll";  // stands for the platform's client library
  return values;
}
