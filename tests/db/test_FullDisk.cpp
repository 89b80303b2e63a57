// The backup/restore cycle on a database folder that fills up during the restore: a small
// tmpfs mounted over the test database's folder, sized to take the database, its copy and its
// backup but not a second database. The restore's own error is the one shown, the database is
// back in place and works, and the file the restore left is kept aside.
#include "HvUpdateProcess.h"
#include "SettingsFiles.h"
#include "TTestDatabase.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

bool Succeeds(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class FullDiskTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db().AddPatientNotes(20000);
    WriteDatabaseSettings(FEnv, Db());
    // The backup's size, from a backup outside the folder.
    const QString probe = Db().Folder() + "/probe.fbk";
    const THvUpdateRun backup = RunHvUpdate({"backup", "--file", probe});
    ASSERT_EQ(backup.ExitCode, 0) << backup.Err.toStdString();
    const QString database = Db().FilePath();
    FFolder = QFileInfo(database).absolutePath();
    QFile::remove(FFolder + "/" + QFileInfo(database).completeBaseName() + ".original");
    const qint64 size = QFileInfo(database).size(), backupSize = QFileInfo(probe).size();
    QFile::remove(probe);
    const qint64 room = ((2 * size + backupSize + size / 2) / 4096 + 1) * 4096;

    const QString saved = FEnv.File("saved.fdb");
    ASSERT_TRUE(Succeeds("cp", {"--preserve=all", database, saved}));
    ASSERT_TRUE(QFile::remove(database));
    if (!Succeeds("mount", {"-t", "tmpfs", "-o", QString("size=%1,mode=0777").arg(room), "tmpfs", FFolder})) {
      Succeeds("cp", {"--preserve=all", saved, database});
      GTEST_SKIP() << "a tmpfs cannot be mounted here (it needs root): the full database folder is not tried";
    }
    FMounted = true;
    ASSERT_TRUE(Succeeds("cp", {"--preserve=all", saved, database}));
  }
  void TearDown() override {
    TDatabaseTest::TearDown();  // drops the database while its folder is still mounted
    if (FMounted) {
      Succeeds("umount", {"-l", FFolder});
      QDir(FFolder).removeRecursively();
    }
  }

  TTestEnvironment FEnv;
  QString FFolder;
  bool FMounted = false;
};

}  // namespace

TEST_F(FullDiskTest, ARestoreThatFillsTheFolderPutsTheDatabaseBackAndShowsItsOwnError) {
  const THvUpdateRun run = RunHvUpdate({"cycle", "--yes"});
  EXPECT_EQ(run.ExitCode, 1) << run.Out.join('\n').toStdString();
  EXPECT_TRUE(run.Err.contains("No space left on device")) << "the restore's error: " << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains("clean-up")) << run.Err.toStdString();
  const QString out = run.Out.join('\n');
  EXPECT_TRUE(out.contains("The restore failed; the database " + Db().FilePath() +
                           " was put back as it was, the file the restore left is kept as "))
      << out.toStdString();

  // The database is the one from before the cycle, online and whole.
  EXPECT_EQ(Db().RecordedPackageNumber(), 120);
  EXPECT_EQ(Db().QueryValue("SELECT COUNT(*) FROM patient_notes").AsInteger(), 20000);
  EXPECT_EQ(Db().QueryValue("SELECT mon$shutdown_mode FROM mon$database").AsInteger(), 0);
  EXPECT_EQ(QDir(FFolder).entryList({"*.failed"}).size(), 1) << QDir(FFolder).entryList().join(' ').toStdString();
  EXPECT_TRUE(QDir(FFolder).entryList({"*.copy"}).isEmpty());
}
