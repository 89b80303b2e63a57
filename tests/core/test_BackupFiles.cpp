// File names and progress estimates of the database backup and restore.
#include "database/BackupFiles.h"

#include "Messages.h"

#include <gtest/gtest.h>

TEST(BackupFiles, NamesBesideTheDatabaseOnTheServer) {
  struct TCase {
    QString Database, Backup, Original, Aside, Dated;
  };
  const QDateTime at(QDate(2024, 1, 31), QTime(14, 5, 59));
  const TCase cases[] = {
      {"C:\\GDBMED\\medical.gdb", "C:\\GDBMED\\medical.fbk", "C:\\GDBMED\\medical.original", "C:\\GDBMED\\medical.copy",
       "C:\\GDBMED\\medical 20240131-140559.fbk"},
      {"/srv/db/medical.fdb", "/srv/db/medical.fbk", "/srv/db/medical.original", "/srv/db/medical.copy",
       "/srv/db/medical 20240131-140559.fbk"},
      // A dot in a folder name is no extension; a file without one gets it appended.
      {"/srv/db.v2/medical", "/srv/db.v2/medical.fbk", "/srv/db.v2/medical.original", "/srv/db.v2/medical.copy",
       "/srv/db.v2/medical 20240131-140559.fbk"},
      {"D:\\data.old\\med.ical.gdb", "D:\\data.old\\med.ical.fbk", "D:\\data.old\\med.ical.original",
       "D:\\data.old\\med.ical.copy", "D:\\data.old\\med.ical 20240131-140559.fbk"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Database.toStdString());
    EXPECT_EQ(DefaultBackupFileName(c.Database), c.Backup);
    EXPECT_EQ(OriginalCopyFileName(c.Database), c.Original);
    EXPECT_EQ(MovedAsideFileName(c.Database), c.Aside);
    EXPECT_EQ(DatedBackupFileName(c.Database, at), c.Dated);
  }
  EXPECT_EQ(ServerFileName("C:\\GDBMED\\medical.gdb"), "medical.gdb");
  EXPECT_EQ(ServerFileName("/srv/db/medical.fdb"), "medical.fdb");
  EXPECT_EQ(ServerFileName("employee"), "employee");
}

TEST(BackupFiles, ProgressEstimates) {
  struct TCase {
    qint64 Database, Backup;
    int BackupPosition, RestorePosition;
  };
  const TCase cases[] = {
      {1000, 250, 26, 90},  // restore: the database file's share of the backup, at most 90
      {0, 250, 1, 0},
      {1000, 0, 1, 0},
      {950, 1000, 100, 90},
      {500, 1000, 100, 50},
      {1000, 500, 51, 90},
      {1000, 1000, 100, 90},
      {1000, 5000, 100, 20},  // a backup larger than its database keeps the
                              // bar in range
      {-1, 250, 1, 0},        // sizes not readable here (a remote server)
      {1000, -1, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Database << " / " << c.Backup);
    EXPECT_EQ(BackupEstimate(c.Database, c.Backup), c.BackupPosition);
    EXPECT_EQ(RestoreEstimate(c.Database, c.Backup), c.RestorePosition);
  }
}

TEST(BackupFiles, ElapsedTime) {
  struct TCase {
    qint64 Seconds;
    const char* Text;
  };
  const TCase cases[] = {{3725, "Backup complete in 1 h. 2 min 5 sec."},
                         {0, "Backup complete in 0 h. 0 min 0 sec."},
                         {86399 + 3600, "Backup complete in 24 h. 59 min 59 sec."}};
  for (const TCase& c : cases) EXPECT_EQ(ElapsedText(Msg::BackupCompleteInFmt, c.Seconds), c.Text);
  EXPECT_EQ(ElapsedText(Msg::RestoreCompleteInFmt, 61), "Restore complete in 0 h. 1 min 1 sec.");
}
