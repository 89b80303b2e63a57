#pragma once
#include "database/fb/TFbValue.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class TFbDatabase;

// SYSDBA credentials of the local test server: ISC_USER/ISC_PASSWORD from the environment,
// else the file tools/firebird.sh writes ($HV_FIREBIRD_ENV, default /tmp/hv-firebird.env),
// else /etc/firebird/3.0/SYSDBA.password when readable.
struct TFbTestCredentials {
  QString UserName;
  QString Password;
  QString Problem;  // empty when found
};
TFbTestCredentials FbTestCredentials();

// A fresh database on the local Firebird server (127.0.0.1:3050) in its own temporary
// folder that the server's user may write, with the medical fixture applied; dropped with
// its folder afterwards.
class TTestDatabase {
public:
  static constexpr const char* LibraryName = "libfbclient.so.2";

  explicit TTestDatabase(bool applyFixture = true);
  ~TTestDatabase();
  TTestDatabase(const TTestDatabase&) = delete;
  TTestDatabase& operator=(const TTestDatabase&) = delete;

  bool Ready() const { return FProblem.isEmpty(); }
  const QString& Problem() const { return FProblem; }
  // True when the problem is only that no server or no credentials are there.
  bool ServerMissing() const { return FServerMissing; }

  const QString& UserName() const { return FCredentials.UserName; }
  const QString& Password() const { return FCredentials.Password; }
  const QString& Folder() const { return FFolder; }      // server-writable folder
  const QString& FilePath() const { return FFilePath; }  // the .fdb file
  QString ConnectionString() const { return QStringLiteral("127.0.0.1:") + FFilePath; }
  // Points a database object at this database as SYSDBA through the platform's library.
  void Configure(TFbDatabase& database) const;
  // One value, read over a fresh SYSDBA attachment that ends with the call.
  TFbValue QueryValue(const QString& sql) const;
  // The installed package number the database records.
  int RecordedPackageNumber() const {
    return QueryValue(QStringLiteral("SELECT a_2 FROM user_registered")).AsInteger();
  }
  // Runs a script with isql-fb against this database; raises Exception with its output
  // when a statement fails.
  QString RunIsql(const QString& script) const;
  // The same with a script file, read as isql reads its -i file (not as its standard input,
  // which keeps a CR before a line end).
  QString RunIsqlFile(const QString& scriptFile) const;
  // Adds the table PATIENT_NOTES with Count rows of several column types, enough for a
  // verbose backup to report progress.
  void AddPatientNotes(int count) const;

private:
  QString RunIsqlOn(const QByteArray& input, const QString& scriptFile) const;
  void Create(bool applyFixture);
  void Drop();

  TFbTestCredentials FCredentials;
  QString FFolder;
  QString FFilePath;
  QString FProblem;
  bool FServerMissing = false;
  bool FCreated = false;
};

// Every row of the fixture's tables (and PATIENT_NOTES when it exists) as sorted text: two
// databases hold the same rows exactly when these are equal.
std::map<QString, QStringList> FbAllRows(TFbDatabase& database);

// Tests against the real server derive from this: each test gets a fresh database. A
// missing server skips a plain local run with the reason, and fails under tools/test.sh
// (HV_FIREBIRD_REQUIRED=1) and CI (CI=true).
class TDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override { FDb.reset(); }
  TTestDatabase& Db() { return *FDb; }

  std::unique_ptr<TTestDatabase> FDb;
};
