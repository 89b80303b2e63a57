/*
 * Gives each database test a throwaway Firebird database, dropped afterwards. First the SYSDBA
 * credentials are found in the environment or in a credentials file. Create then makes a private
 * temporary folder, creates the database through the client library's execute-immediate call and
 * loads the fixture with isql-fb. The constructor turns every failure into Problem, and
 * TDatabaseTest::SetUp uses that to skip or fail. FbAllRows reads the fixture tables as sorted
 * text, so two databases can be compared.
 */
#include "TTestDatabase.h"
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include "FirebirdGuard.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

namespace {
// One shell word as firebird.sh or the Debian package write it: 'single' or "double" quoted.
QString Unquote(QString value) {
  // Inside single quotes an embedded quote is written as '\''. For example 'a'\''b' becomes a'b,
  // while "a b" just loses its quotes.
  value = value.trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    return value.mid(1, value.size() - 2);
  if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
    return value.mid(1, value.size() - 2).replace(QStringLiteral("'\\''"), QStringLiteral("'"));
  return value;
}

// A later ISC_USER or ISC_PASSWORD line overwrites an earlier one. The file counts as usable only
// if it yields a password; the user name falls back to SYSDBA.
bool ReadCredentialsFile(const QString& path, TFbTestCredentials& credentials) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    // 9 and 13 are the lengths of the prefixes "ISC_USER=" and "ISC_PASSWORD=".
    if (line.startsWith(QLatin1String("ISC_USER="))) credentials.UserName = Unquote(line.mid(9));
    if (line.startsWith(QLatin1String("ISC_PASSWORD="))) credentials.Password = Unquote(line.mid(13));
  }
  if (credentials.UserName.isEmpty()) credentials.UserName = QStringLiteral("SYSDBA");
  return !credentials.Password.isEmpty();
}

// Doubles embedded quotes and wraps the text in quotes: O'Brien becomes 'O''Brien'.
QString SqlText(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// tools/test.sh starts the server itself and says so (HV_FIREBIRD_REQUIRED=1); CI runs that
// script. There a missing server is a failure: skips would let the run report success.
bool ServerRequired() { return qgetenv("CI") == "true" || qgetenv("HV_FIREBIRD_REQUIRED") == "1"; }
}  // namespace

TFbTestCredentials FbTestCredentials() {
  TFbTestCredentials credentials;
  // The environment is used only when both variables are set; otherwise the files are tried in
  // order.
  if (qEnvironmentVariableIsSet("ISC_USER") && qEnvironmentVariableIsSet("ISC_PASSWORD")) {
    credentials.UserName = qEnvironmentVariable("ISC_USER");
    credentials.Password = qEnvironmentVariable("ISC_PASSWORD");
    return credentials;
  }
  const QString envFile = qEnvironmentVariableIsSet("HV_FIREBIRD_ENV") ? qEnvironmentVariable("HV_FIREBIRD_ENV")
                                                                       : QStringLiteral("/tmp/hv-firebird.env");
  if (ReadCredentialsFile(envFile, credentials)) return credentials;
  if (ReadCredentialsFile(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"), credentials)) return credentials;
  // A Problem here is treated as a missing server, so a plain local run skips instead of failing.
  credentials.Problem = QStringLiteral("no Firebird SYSDBA credentials in %1; run tools/firebird.sh").arg(envFile);
  return credentials;
}

// The constructor never throws: every failure ends up in FProblem, and Ready() is false.
TTestDatabase::TTestDatabase(bool applyFixture) {
  if (!FirebirdTestsAllowed()) {
    FProblem = FirebirdMisplacedMessage();  // before anything loads the client library
    return;
  }
  FCredentials = FbTestCredentials();
  if (!FCredentials.Problem.isEmpty()) {
    FProblem = FCredentials.Problem;
    FServerMissing = true;
    return;
  }
  // Create may set FServerMissing before it throws, so a network error is still classed as a
  // missing server.
  try {
    Create(applyFixture);
  } catch (const std::exception& e) {
    FProblem = ExceptionMessage(e);
  }
}

TTestDatabase::~TTestDatabase() { Drop(); }

void TTestDatabase::Create(bool applyFixture) {
  // The server runs as "firebird": it must be able to enter the folder and create files.
  QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/hv-fbtest-XXXXXX";
  // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder with mode 0700,
  // which the server's user could not enter.
  if (!mkdtemp(pattern.data())) throw Exception(QStringLiteral("cannot create a temporary folder"));
  FFolder = QString::fromLocal8Bit(pattern);
  // Running as root with a firebird account, the folder is given to that user with mode 0770.
  // Otherwise it is opened to everyone with 0777 so the server process can create the file.
  const passwd* firebird = geteuid() == 0 ? getpwnam("firebird") : nullptr;
  if (firebird && chown(pattern.constData(), firebird->pw_uid, firebird->pw_gid) == 0) {
    chmod(pattern.constData(), 0770);
  } else {
    chmod(pattern.constData(), 0777);
  }
  FFilePath = FFolder + QStringLiteral("/medical.fdb");

  auto& library = TFbClientLibrary::Load(QString::fromLatin1(LibraryName));
  const QByteArray sql =
      QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252")
          .arg(SqlText(ConnectionString()), SqlText(UserName()), SqlText(Password()))
          .toUtf8();
  ISC_STATUS_ARRAY status = {};
  // Zero handles let the CREATE DATABASE statement attach a new database handle. The argument 3 is
  // the SQL dialect and the 0 length means the text is null-terminated.
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  library.isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr);
  if (FbFailed(status)) {
    const EFbError error = EFbError::FromStatus(library, status);
    // Only a network error counts as a missing server. Bad credentials or a bad path stay real
    // failures.
    FServerMissing = error.GdsCode() == isc_network_error;
    throw Exception(QStringLiteral("cannot create the test database %1: %2").arg(ConnectionString(), error.Message()));
  }
  // FCreated is set before the detach, so Drop still removes the file if the detach throws.
  // Detaching leaves no attachment open, since the drop later needs the only one.
  FCreated = true;
  library.isc_detach_database(status, &db);
  FbCheck(library, status);

  if (applyFixture) {
    QFile fixture(QStringLiteral(HV_SOURCE_DIR "/tests/support/fixtures/medical.sql"));
    if (!fixture.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("cannot read %1").arg(fixture.fileName()));
    // The fixture goes through isql-fb, which understands the script's statement terminators and
    // COMMITs.
    RunIsql(QString::fromUtf8(fixture.readAll()));
  }
}

// The script is fed to isql-fb on standard input.
QString TTestDatabase::RunIsql(const QString& script) const { return RunIsqlOn(script.toUtf8(), QString()); }

// The file is passed with -i, and standard input stays empty.
QString TTestDatabase::RunIsqlFile(const QString& scriptFile) const { return RunIsqlOn(QByteArray(), scriptFile); }

// Credentials are passed in the child's environment. Merged channels put error messages into the
// returned output. -b makes isql-fb stop at the first failing statement with a non-zero exit code,
// which the check below turns into an Exception.
QString TTestDatabase::RunIsqlOn(const QByteArray& input, const QString& scriptFile) const {
  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ISC_USER"), UserName());
  env.insert(QStringLiteral("ISC_PASSWORD"), Password());
  isql.setProcessEnvironment(env);
  isql.setProcessChannelMode(QProcess::MergedChannels);
  QStringList args = {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8")};
  if (!scriptFile.isEmpty()) args << QStringLiteral("-i") << scriptFile;
  // The connection string goes last, after any -i option.
  isql.start(QStringLiteral("isql-fb"), args << ConnectionString());
  if (!isql.waitForStarted(10000)) throw Exception(QStringLiteral("cannot start isql-fb: %1").arg(isql.errorString()));
  isql.write(input);
  // Closing standard input lets isql-fb reach the end of a script read from it; with -i it simply
  // sees no further input.
  isql.closeWriteChannel();
  isql.waitForFinished(60000);
  const QString output = QString::fromUtf8(isql.readAll());
  if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
    throw Exception(QStringLiteral("isql-fb failed on %1:\n%2").arg(ConnectionString(), output));
  return output;
}

TFbValue TTestDatabase::QueryValue(const QString& sql) const {
  TFbDatabase db;
  Configure(db);
  db.Open();
  return db.QueryValue(sql);
}

// The role is cleared and the connection uses UTF8 with dialect 3, whatever the object held
// before.
void TTestDatabase::Configure(TFbDatabase& database) const {
  database.SetDBName(ConnectionString());
  database.SetLibraryName(QString::fromLatin1(LibraryName));
  database.ConnectParams().UserName = UserName();
  database.ConnectParams().Password = Password();
  database.ConnectParams().RoleName.clear();
  database.ConnectParams().CharSet = QStringLiteral("UTF8");
  database.SetSQLDialect(3);
}

// Drop runs from the destructor, so it reports problems as test failures instead of throwing. The
// folder is removed in every case, even when nothing was created or the drop failed.
void TTestDatabase::Drop() {
  if (FCreated) {
    try {
      TFbDatabase database;
      Configure(database);
      database.Open();
      ISC_STATUS_ARRAY status = {};
      // A fresh attachment is opened just for the drop; any other attachment a test left open
      // makes the drop fail with the message below.
      auto& library = database.Library();
      // Dropping needs the only attachment; the drop also releases the handle.
      library.isc_drop_database(status, database.Handle());
      if (FbFailed(status)) {
        const QString text = FbStatusText(library, status);
        ADD_FAILURE() << "the test database " << FFilePath.toStdString()
                      << " could not be dropped (an attachment left open?): " << text.toStdString();
      } else {
        *database.Handle() = 0;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the test database " << FFilePath.toStdString() << " could not be dropped: " << e.what();
    }
  }
  if (!FFolder.isEmpty()) QDir(FFolder).removeRecursively();
}

// Three outcomes when not ready. A missing server on a local run skips the test. A missing server
// with HV_FIREBIRD_REQUIRED=1 or CI=true fails it. Any other problem, such as a broken fixture,
// always fails.
void TDatabaseTest::SetUp() {
  FDb = std::make_unique<TTestDatabase>();
  if (FDb->Ready()) return;
  if (FDb->ServerMissing() && !ServerRequired())
    GTEST_SKIP() << "Firebird test server not available (" << FDb->Problem().toStdString()
                 << "); start it with tools/firebird.sh";
  if (FDb->ServerMissing())
    FAIL() << "Firebird test server not available (" << FDb->Problem().toStdString()
           << "), and this run needs it (HV_FIREBIRD_REQUIRED=1 or CI=true); start it with tools/firebird.sh";
  FAIL() << "Firebird test database: " << FDb->Problem().toStdString();
}

// The COMMIT after CREATE TABLE makes the table usable by the block that follows. SET TERM
// switches the terminator to ^ so isql-fb does not split the EXECUTE BLOCK at its inner
// semicolons. Only every thousandth row gets a note: count 2500 gives notes at i = 0, 1000 and
// 2000, and NULL in the others.
void TTestDatabase::AddPatientNotes(int count) const {
  RunIsql(QStringLiteral(
              "CREATE TABLE patient_notes (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60), amount NUMERIC(18,4),"
              " seen TIMESTAMP, note BLOB SUB_TYPE TEXT);\n"
              "COMMIT;\n"
              "SET TERM ^;\n"
              "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN"
              " INSERT INTO patient_notes VALUES (:i, 'Patient ' || :i, :i * 1.2345, DATEADD(:i MINUTE TO TIMESTAMP "
              "'2026-01-01'),"
              " IIF(MOD(:i, 1000) = 0, 'Note ' || :i, NULL)); i = i + 1; END END^\n"
              "SET TERM ;^\n"
              "COMMIT;\n")
              .arg(count));
}

namespace {
// Reads one table in its own transaction. The inner scope ends the statement before the commit.
// NULL fields become <null> and fields are joined by tabs. Sorting makes the result independent of
// fetch order.
QStringList TableRows(TFbDatabase& db, const QString& table) {
  TFbTransaction transaction(db);
  transaction.Start();
  QStringList rows;
  {
    TFbStatement statement(db, transaction);
    statement.Prepare(QStringLiteral("SELECT * FROM ") + table);
    statement.Execute();
    while (statement.Fetch()) {
      QStringList fields;
      for (const auto& value : statement.Row())
        fields << (value.IsNull() ? QStringLiteral("<null>") : value.AsString());
      rows << fields.join(QLatin1Char('\t'));
    }
  }
  transaction.Commit();
  rows.sort();
  return rows;
}
}  // namespace

// PATIENT_NOTES is read only when the system table RDB$RELATIONS lists it, so databases without
// AddPatientNotes still compare on the two fixture tables.
std::map<QString, QStringList> FbAllRows(TFbDatabase& database) {
  std::map<QString, QStringList> rows;
  const bool notes =
      database
          .QueryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PATIENT_NOTES'"))
          .AsInteger() > 0;
  for (const char* table : {"USER_REGISTERED", "USER_UPDATES", "PATIENT_NOTES"})
    if (notes || QByteArray(table) != "PATIENT_NOTES")
      rows[QString::fromLatin1(table)] = TableRows(database, QString::fromLatin1(table));
  return rows;
}
