// What "hvupdate plan" works out from unpacked packages: pending blocks against the database's
// metadata version, file updates, and the run's backup and logout needs.
#include "TempDir.h"
#include "TestFiles.h"

#include "packages/UpdatePlan.h"

#include <gtest/gtest.h>

namespace {

// Runs the planner with an empty final argument and returns its report lines. Users defaults to 1,
// which reports 0 other connections.
QStringList Plan(const QString& folder, const TPackageList& packages, TMetadataVersion database, bool required,
                 int users = 1) {
  return PlanLines(PlanUpdate(folder, packages, database, required, users, {}));
}

TEST(UpdatePlanTest, BlocksAgainstTheDatabaseVersionAndTheRunsNeeds) {
  struct TCase {
    const char* Name;
    QByteArray Dbu;
    TMetadataVersion Database;
    bool Required;
    QStringList Blocks;  // the lines below "  Database update DB1"
    QString To, Backup, Logout;
  };
  // In the command file, "#major.minor" starts a block, "@" lines are flags (matched
  // case-insensitively, as "@nologout" shows), ";" lines are comments and the rest are commands.
  // Versions compare by number, so 7.10 is newer than 7.9. Backup and logout are asked for only
  // when a metadata update is required and a pending block starts with SQL.
  const TCase cases[] = {
      {"one pending SQL block without flags",
       "#7.10\na.sql\n",
       {7, 9},
       true,
       {"    7.10  to apply", "      a.sql"},
       "7.10",
       "yes",
       "yes"},
      {"applied block skipped, later block pending; 7.10 is newer than 7.9",
       "#7.9\nold.sql\n#7.10\nnew.sql\n",
       {7, 9},
       true,
       {"    7.9  applied already, skipped", "    7.10  to apply", "      new.sql"},
       "7.10",
       "yes",
       "yes"},
      {"both flags: users may stay, no backup",
       "#7.10\n@NOBACKUP\n@nologout\n; note\na.sql\n",
       {7, 9},
       true,
       {"    7.10  to apply", "      a.sql"},
       "7.10",
       "no",
       "no"},
      {"NOBACKUP alone still forces users off",
       "#7.10\n@NOBACKUP\na.sql\n",
       {7, 9},
       true,
       {"    7.10  to apply", "      a.sql"},
       "7.10",
       "no",
       "yes"},
      {"a block that starts with a program asks nothing",
       "#7.10\nsetup.exe /S\nb.sql\n",
       {7, 9},
       true,
       {"    7.10  to apply", "      setup.exe /S", "      b.sql"},
       "7.10",
       "no",
       "no"},
      {"no metadata update announced: nothing is checked",
       "#7.10\na.sql\n",
       {7, 9},
       false,
       {"    7.10  to apply", "      a.sql"},
       "7.10",
       "no",
       "no"},
      {"two pending blocks in order",
       "#7.10\na.sql\n#7.11\nb.sql\n",
       {7, 9},
       true,
       {"    7.10  to apply", "      a.sql", "    7.11  to apply", "      b.sql"},
       "7.11",
       "yes",
       "yes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEnvironment dir;
    // Each package's database folder holds its command file below updDB.
    WriteFile(dir.Path() + "/updDB/DB1/_Version.DBU", c.Dbu);
    TPackageList packages;
    packages.push_back(std::make_unique<TPackage>(121, QString(), "DB1"));
    // With three users the report counts two other connections, which are the ones forced off.
    const QStringList lines = Plan(dir.Path(), packages, c.Database, c.Required, 3);
    const QString from = QString("%1.%2").arg(c.Database.Major).arg(c.Database.Minor);
    const QStringList expected = QStringList{"Package 121", "  Database update DB1"} + c.Blocks +
                                 QStringList{"  No file updates", "Metadata version: " + from + " -> " + c.To,
                                             "Database backup before installing: " + c.Backup,
                                             "Other users forced off: " + c.Logout + " (2 connected now)"};
    EXPECT_EQ(lines, expected) << lines.join('\n').toStdString();
  }
}

// Package 121 brings the version to 7.10, so package 122's 7.10 block counts as applied and only
// 7.11 is pending.
TEST(UpdatePlanTest, FileUpdatesAndTheVersionCarriedFromPackageToPackage) {
  TTestEnvironment dir;
  WriteFile(dir.Path() + "/updDB/DB121/_Version.DBU", "#7.10\na.sql\n");
  WriteFile(dir.Path() + "/updDB/DB122/_Version.DBU", "#7.10\nagain.sql\n#7.11\nb.sql\n");
  TPackageList packages;
  packages.push_back(std::make_unique<TPackage>(121, "UPD00121", "DB121"));
  packages.push_back(std::make_unique<TPackage>(122, "UPD00122", "DB122"));
  packages.back()->AddUpdate("UPD00122B");
  EXPECT_EQ(Plan(dir.Path(), packages, {7, 9}, true),
            QStringList({"Package 121", "  Database update DB121", "    7.10  to apply", "      a.sql",
                         "  File update UPD00121", "Package 122", "  Database update DB122",
                         "    7.10  applied already, skipped", "    7.11  to apply", "      b.sql",
                         "  File update UPD00122", "  File update UPD00122B", "Metadata version: 7.9 -> 7.11",
                         "Database backup before installing: yes", "Other users forced off: yes (0 connected now)"}));
}

TEST(UpdatePlanTest, NothingToInstallAndAMissingCommandFile) {
  TTestEnvironment dir;
  // With no packages there is a single line and no version summary.
  EXPECT_EQ(Plan(dir.Path(), {}, {7, 9}, true), QStringList({"No packages to install: the database is up to date."}));
  TPackageList packages;
  packages.push_back(std::make_unique<TPackage>(121, QString(), "DB1"));
  // A package whose command file is missing makes planning throw rather than report an empty plan.
  EXPECT_THROW(Plan(dir.Path(), packages, {7, 9}, true), std::exception);
}

}  // namespace
