// The services manager against the real server: backup and restore with their output,
// their errors, and the forced shutdown and online requests.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include "TTestDatabase.h"
#include "TestFiles.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

namespace {
// Snapshot of the database as a map from table name to its rows, which are compared before and
// after a restore.
std::map<QString, QStringList> AllRows(TFbDatabase& db) { return FbAllRows(db); }
}  // namespace

// SetUp configures FDb1 but does not open it. FbServiceParamsFor derives the server, user, library
// and FPath from that connection.
class FbServiceTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db().Configure(FDb1);
    FParams = FbServiceParamsFor(FDb1, FPath);
  }
  void TearDown() override {
    // A test that stopped half-way must not leave the database shut down for the drop.
    try {
      // An empty ServerName means SetUp stopped early, so no request is made. Errors are swallowed
      // because the database is normally online already, and the server then refuses the request,
      // as the last test shows.
      if (FParams.ServerName.size()) TFbService(FParams).BringDatabaseOnline(FPath);
    } catch (const std::exception&) {
    }
    FDb1.Close();
    TDatabaseTest::TearDown();
  }
  void AddRows(int count) { Db().AddPatientNotes(count); }
  QString Path(const QString& name) { return Db().Folder() + QLatin1Char('/') + name; }
  // A second database file restored by a test, dropped at the end of it.
  void DropDatabase(const QString& path) {
    TFbDatabase db;
    Db().Configure(db);
    db.SetDBName(QStringLiteral("127.0.0.1:") + path);
    db.Open();
    ISC_STATUS_ARRAY status = {};
    db.Library().isc_drop_database(status, db.Handle());
    // After a successful drop the handle is zeroed, since the attachment ended with the drop.
    if (!FbFailed(status)) *db.Handle() = 0;
    EXPECT_FALSE(FbFailed(status)) << FbStatusText(db.Library(), status).toStdString();
  }

  TFbDatabase FDb1;
  TFbServiceParams FParams;
  QString FPath;  // the server-side path of the test database
};

TEST_F(FbServiceTest, ParamsComeFromTheDatabaseConnection) {
  EXPECT_EQ(FParams.ServerName, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(FPath, Db().FilePath());
  EXPECT_EQ(FParams.UserName, Db().UserName());
  EXPECT_EQ(FParams.LibraryName, QString::fromLatin1(TTestDatabase::LibraryName));
  EXPECT_EQ(TFbService(FParams).ServiceName(), QStringLiteral("127.0.0.1:service_mgr"));
}

TEST_F(FbServiceTest, BackupThenRestoreKeepsEveryRowAndSetsThePageSize) {
  AddRows(20000);
  FDb1.Open();
  const auto before = AllRows(FDb1);
  ASSERT_EQ(before.at(QStringLiteral("PATIENT_NOTES")).size(), 20000);
  // FDb1 is closed before the service works on the file, because the second restore replaces FPath
  // itself.
  FDb1.Close();

  TFbService service(FParams);
  const QString backup = Path(QStringLiteral("medical.fbk"));
  // The braces hold the database path, the backup file and the verbose flag.
  // QuietBackupDeliversNoLines shows that false delivers no lines.
  service.Backup({FPath, backup, false});
  ASSERT_TRUE(QFileInfo(backup).size() > 0);

  // Into a new file (replace and create, as when the database file could not be moved
  // aside), then over the original.
  const QString copy = Path(QStringLiteral("restored.fdb"));
  // The fields here are source, target, options and page size 8192. The last is the verbose flag,
  // off here.
  service.Restore({backup, copy, TFbRestoreOptions::Replace | TFbRestoreOptions::CreateNewDB, 8192, 0, false});
  service.Restore({backup, FPath, TFbRestoreOptions::Replace, 8192, 0, false});
  for (const QString& path : {copy, FPath}) {
    SCOPED_TRACE(path.toStdString());
    TFbDatabase restored;
    Db().Configure(restored);
    restored.SetDBName(QStringLiteral("127.0.0.1:") + path);
    restored.Open();
    EXPECT_EQ(AllRows(restored), before);
    EXPECT_EQ(restored.QueryValue(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).AsInteger(), 8192);
    // MON$SHUTDOWN_MODE 0 means each restored database is online.
    EXPECT_EQ(restored.QueryValue(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")).AsInteger(), 0);
  }
  DropDatabase(copy);
}

TEST_F(FbServiceTest, VerboseBackupHandsOverTheServersLinesOneByOneInOrder) {
  AddRows(30000);
  const QString backup = Path(QStringLiteral("medical.fbk"));
  // The same backup by the server's own tool, for the lines it prints.
  QProcess gbak;
  gbak.setProcessChannelMode(QProcess::MergedChannels);
  // gbak -v through service_mgr prints the lines the service is expected to deliver. Output
  // channels are merged, blank lines dropped and each line trimmed at both ends.
  gbak.start(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-v"), QStringLiteral("-se"),
                                      QStringLiteral("127.0.0.1:service_mgr"), FPath, backup, QStringLiteral("-user"),
                                      Db().UserName(), QStringLiteral("-password"), Db().Password()});
  ASSERT_TRUE(gbak.waitForFinished(120000));
  ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
  QStringList expected;
  for (const QByteArray& line : gbak.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) expected << QString::fromUtf8(line).trimmed();

  TFbService service(FParams);
  QStringList lines;
  int eventsDuringRun = 0;
  // A zero-interval timer counts event-loop turns. A count above zero shows that the processEvents
  // call in the handler runs while Backup blocks.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++eventsDuringRun; });
  timer.start(0);
  bool busyRefused = false;
  service.Backup({FPath, backup, true}, [&](const QString& line) {
    EXPECT_TRUE(service.Running());
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
    lines << line;
    // A handler processes window events, and a second request meanwhile is refused
    // without disturbing the run.
    QCoreApplication::processEvents();
    // On the third line a second request is made from inside the handler. EFbError is caught
    // first, so a request that reached the server is told apart from the service's own refusal.
    if (lines.size() == 3) {
      try {
        service.ShutdownDatabase(FPath);
      } catch (const EFbError&) {
        ADD_FAILURE() << "the request reached the server";
      } catch (const Exception& e) {
        busyRefused = e.Message() == QStringLiteral("A database service request is still running on this connection");
      }
    }
  });
  EXPECT_FALSE(service.Running());
  EXPECT_TRUE(busyRefused);
  EXPECT_GT(eventsDuringRun, 0);
  EXPECT_EQ(lines, expected);
  ASSERT_GT(lines.size(), 20);
  EXPECT_EQ(lines.first(), QStringLiteral("gbak:readied database %1 for backup").arg(FPath));
  // Leading blanks stay: they indent the server's report.
  const qsizetype data = lines.indexOf(QStringLiteral("gbak:    writing data for table PATIENT_NOTES"));
  EXPECT_GT(data, 0);
  // The 30000 rows give a progress line every 10000, right after the table's writing line.
  EXPECT_EQ(lines.mid(data + 1, 3),
            QStringList({QStringLiteral("gbak:10000 records written"), QStringLiteral("gbak:20000 records written"),
                         QStringLiteral("gbak:30000 records written")}));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("gbak:closing file, committing, and finishing.")))
      << lines.last().toStdString();

  // The attachment serves the next request: a verbose restore, its lines in order too.
  QStringList restoreLines;
  const QString copy = Path(QStringLiteral("restored.fdb"));
  // The same service object, right after the backup, restores into a new file with verbose on.
  service.Restore({backup, copy, TFbRestoreOptions::CreateNewDB, 8192, 0, true},
                  [&](const QString& line) { restoreLines << line; });
  ASSERT_FALSE(restoreLines.isEmpty());
  EXPECT_EQ(restoreLines.first(), QStringLiteral("gbak:opened file %1").arg(backup));
  EXPECT_TRUE(std::any_of(restoreLines.begin(), restoreLines.end(), [](const QString& line) {
    // simplified() collapses the spacing of the progress line before comparing.
    return line.simplified() == QStringLiteral("gbak: 30000 records restored");
  })) << restoreLines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(restoreLines.last(), QStringLiteral("gbak:adjusting the ONLINE and FORCED WRITES flags"))
      << restoreLines.join(QLatin1Char('\n')).toStdString();
  DropDatabase(copy);
}

TEST_F(FbServiceTest, QuietBackupDeliversNoLines) {
  TFbService service(FParams);
  int lines = 0;
  const QString backup = Path(QStringLiteral("quiet.fbk"));
  // With verbose off the callback is never called, but the backup file is still written.
  service.Backup({FPath, backup, false}, [&](const QString&) { ++lines; });
  EXPECT_EQ(lines, 0);
  EXPECT_GT(QFileInfo(backup).size(), 0);
}

TEST_F(FbServiceTest, ErrorsCarryTheServersMessage) {
  const QString backup = Path(QStringLiteral("medical.fbk"));
  TFbService(FParams).Backup({FPath, backup, false});
  const QString damaged = Path(QStringLiteral("damaged.fbk"));
  ASSERT_TRUE(QFile::copy(backup, damaged));
  // A copy of a good backup is damaged so that restoring it fails on the server.
  DamageFile(damaged);
  struct TCase {
    const char* Name;
    std::function<void(TFbService&)> Run;
    QString Text;  // the server's text the message holds
  };
  const QString restored = Path(QStringLiteral("restored.fdb"));
  const TCase cases[] = {
      {"backup file the server cannot write",
       [&](TFbService& s) {
         // The server cannot create a file under this /proc path, so the backup is refused there.
         s.Backup({FPath, QStringLiteral("/proc/hv-no-such/medical.fbk"), true}, [](const QString&) {});
       },
       QStringLiteral("cannot open backup file /proc/hv-no-such/medical.fbk")},
      {"missing database",
       [&](TFbService& s) {
         s.Backup({FPath + QStringLiteral(".missing"), backup, false});
       },
       QStringLiteral("I/O error during \"open\" operation for file")},
      {"damaged backup file",
       [&](TFbService& s) {
         s.Restore({damaged, restored, TFbRestoreOptions::CreateNewDB, 8192, 0, false});
       },
       QStringLiteral("Exiting before completion due to errors")},
      {"restore over an existing file without replace",
       [&](TFbService& s) {
         // CreateNewDB without Replace onto the existing FPath has to fail with "already exists".
         s.Restore({backup, FPath, TFbRestoreOptions::CreateNewDB, 8192, 0, false});
       },
       QStringLiteral("already exists")},
  };
  TFbService service(FParams);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Run(service);
      ADD_FAILURE() << "no error";
    } catch (const EFbError& e) {
      EXPECT_TRUE(e.Message().contains(c.Text)) << e.Message().toStdString();
      // Every failure leaves the service idle, and the same object is reused for the next case.
      EXPECT_FALSE(service.Running());
    }
  }
  // The attachment still serves the next request after the errors.
  EXPECT_NO_THROW(service.Backup({FPath, backup, false}));
}

TEST_F(FbServiceTest, AttachFailuresNameTheServiceTried) {
  // A port nobody listens on: bound and released again.
  const int closedPort = [] {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return static_cast<int>(probe.serverPort());
  }();
  struct TCase {
    const char* Name;
    QString Server, Password;
    long Code;
    QString Text;
  };
  const TCase cases[] = {
      {"wrong password", QStringLiteral("127.0.0.1"), QStringLiteral("not-the-password"), 335544472,
       QStringLiteral("Your user name and password are not defined")},
      {"unreachable server", QStringLiteral("127.0.0.1/%1").arg(closedPort), Db().Password(), 335544721,
       QStringLiteral("Unable to complete network request to host")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFbServiceParams params = FParams;
    params.ServerName = c.Server;
    params.Password = c.Password;
    TFbService service(params);
    try {
      service.Backup({FPath, Path(QStringLiteral("x.fbk")), false});
      ADD_FAILURE() << "attached";
    } catch (const EFbError& e) {
      EXPECT_EQ(e.GdsCode(), c.Code);
      EXPECT_TRUE(e.Message().startsWith(c.Text)) << e.Message().toStdString();
      // The message starts with the server's text and ends by naming the service name that was
      // tried.
      EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" (while connecting to %1:service_mgr)").arg(c.Server)))
          << e.Message().toStdString();
    }
    // After a failed attach the service holds no attachment.
    EXPECT_FALSE(service.Attached());
  }
}

// Without a server name, Attach refuses with its own Exception before calling the client library.
// An EFbError here would mean the library was asked.
TEST(FbServiceNoServer, NeverRunsTheEmbeddedEngine) {
  TFbServiceParams params;
  params.LibraryName = QString::fromLatin1(TTestDatabase::LibraryName);
  params.UserName = QStringLiteral("SYSDBA");
  TFbService service(params);
  try {
    service.Attach();
    FAIL() << "attached without a server";
  } catch (const EFbError&) {
    FAIL() << "the client library was asked";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The database services need the name of the database server "
                                          "(a database given as server:path)"));
  }
  EXPECT_FALSE(service.Attached());
}

namespace {
// A login that is neither SYSDBA nor the owner of the test database, for this test only.
class TTestLogin {
public:
  // The process id in the name keeps logins of concurrent test runs apart. Its password is derived
  // from its name.
  explicit TTestLogin(const TTestDatabase& db) : FDb(db), FName(QStringLiteral("HVSVC%1").arg(getpid())) {
    FDb.RunIsql(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'Pw-%1';\nCOMMIT;\n").arg(FName));
  }
  // The login is dropped through isql. A failure is reported as a test failure and not thrown out
  // of the destructor.
  ~TTestLogin() {
    try {
      FDb.RunIsql(QStringLiteral("DROP USER %1;\nCOMMIT;\n").arg(FName));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the test login " << FName.toStdString() << " was not dropped: " << e.what();
    }
  }
  // Uses the test database's settings with this login's name and password instead of its own.
  void Configure(TFbDatabase& database) const {
    FDb.Configure(database);
    database.ConnectParams().UserName = FName;
    database.ConnectParams().Password = QStringLiteral("Pw-") + FName;
  }

private:
  const TTestDatabase& FDb;
  QString FName;
};
}  // namespace

TEST_F(FbServiceTest, ShutdownEndsAttachmentsAndKeepsOrdinaryUsersOutUntilOnline) {
  const TTestLogin login(Db());
  TFbDatabase user;
  login.Configure(user);
  user.Open();
  FDb1.Open();

  TFbService service(FParams);
  service.ShutdownDatabase(FPath);
  // After the shutdown both earlier attachments fail. Close may throw too, since the server has
  // already ended the attachment.
  for (TFbDatabase* attached : {&user, &FDb1}) {
    EXPECT_THROW(attached->QueryValue(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), EFbError) << "still attached";
    try {
      attached->Close();
    } catch (const EFbError&) {
      // The server has ended that attachment already.
    }
  }
  TFbDatabase again;
  login.Configure(again);
  try {
    again.Open();
    ADD_FAILURE() << "an ordinary user attached to the shut-down database";
  } catch (const EFbError& e) {
    // A new attach by the ordinary login is refused with isc_shutdown.
    EXPECT_EQ(e.GdsCode(), isc_shutdown) << e.Message().toStdString();
  }
  // The legacy forced shutdown is a maintenance state: SYSDBA may still attach.
  TFbDatabase sysdba;
  Db().Configure(sysdba);
  sysdba.Open();
  EXPECT_EQ(sysdba.QueryValue(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")).AsInteger(), 1);
  sysdba.Close();

  // After BringDatabaseOnline the same login attaches again. CURRENT_USER is trimmed before it is
  // compared with the login's name.
  service.BringDatabaseOnline(FPath);
  again.Open();
  EXPECT_EQ(again.QueryValue(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).AsString().trimmed(),
            QStringLiteral("HVSVC%1").arg(getpid()));
  again.Close();
  // Online already: the server refuses, with its own message.
  try {
    service.BringDatabaseOnline(FPath);
    ADD_FAILURE() << "no error";
  } catch (const EFbError& e) {
    // A second online request for a database that is already online is refused with
    // isc_bad_shutdown_mode.
    EXPECT_EQ(e.GdsCode(), isc_bad_shutdown_mode) << e.Message().toStdString();
  }
}
