/*
 * Tests the run log of the main window through TfrmMainTestAccess: StartLog opens a new file in
 * the application-log folder, named by its start time, and writes a header line; WriteLog sends
 * each line to that file and, unless it is marked file-only, to the details pane in its colour.
 * Every test builds its own window and calls StartLog before writing. The file is read back as raw
 * bytes and compared with what the pane holds (PaneLines, PaneLineColor, ShownPaneLines). Together
 * they cover naming, the header, colours, Trace, a vanished folder, a file emptied by others, a
 * second log, bursts and lines that wait to be shown.
 */
#include "GuiWait.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TfrmMainTestAccess.h"

#include "app/LogColorsGui.h"
#include "config/DataFolders.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace {

class RunLogTest : public ::testing::Test {
protected:
  // Keeps the application alive when a window or box closes during a test; otherwise closing the
  // last window could end the event loop that later tests need.
  void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
  // The folder name is appended with no separator, so GetUpdaterDataFolder must end in one:
  // "/tmp/x/" gives "/tmp/x/Application logs".
  QString LogFolder() const { return GetUpdaterDataFolder() + "Application logs"; }
  QByteArray FileBytes(TfrmMainTestAccess& w) const {
    QFile f(LogFolder() + "/" + w.U().LogFileName());
    // A file that cannot be opened reads as an empty array, so a missing file looks the same as an
    // empty one to the checks.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The file's lines; every line must end in CR LF.
  QStringList FileLines(TfrmMainTestAccess& w) const {
    QByteArray bytes = FileBytes(w);
    // An empty file passes, since a file with no lines has no line ending to check.
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    // Splitting on CR LF leaves an empty string after the last line ending: "a\r\nb\r\n" gives
    // ["a", "b", ""], which becomes ["a", "b"]; an empty file gives [""], which becomes [].
    lines.removeLast();
    return lines;
  }
  // Each test gets a fresh environment, so the log folder and the settings it reads start anew.
  TTestEnvironment FEnv;
};

TEST_F(RunLogTest, FileIsNamedByTheStartTime) {
  TfrmMainTestAccess w;
  const QDateTime before = QDateTime::currentDateTime();
  w.U().StartLog();
  const QDateTime after = QDateTime::currentDateTime();
  // The name is a four-digit year, month and day joined by dashes, a '+', six digits of time,
  // three digits of milliseconds in brackets, and ".log"; group 1 is everything before ".log".
  const QRegularExpression form(R"(^(\d{4}-\d\d-\d\d\+\d{6}\[\d{3}\])\.log$)");
  auto m = form.match(w.U().LogFileName());
  ASSERT_TRUE(m.hasMatch()) << w.U().LogFileName().toStdString();
  const QDateTime named = QDateTime::fromString(m.captured(1), "yyyy-MM-dd+HHmmss[zzz]");
  // The name must fall between the clock readings taken around StartLog, with one millisecond of
  // slack below the first reading.
  EXPECT_TRUE(named >= before.addMSecs(-1) && named <= after) << m.captured(1).toStdString();
  EXPECT_TRUE(QFile::exists(LogFolder() + "/" + w.U().LogFileName()));
}

TEST_F(RunLogTest, HeaderIsTheFirstLineOnScreenAndInTheFile) {
  TfrmMainTestAccess w;
  w.U().StartLog();
  w.U().WriteLog("Found valid Halvera folder \"/srv/hv\"", TLogColor::clGreen);
  // The header is the system locale's long date followed by the fixed title, and it is checked
  // with endsWith, so whatever precedes it on the line is not pinned here.
  const QString header =
      QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat) + ": Halvera Web Update (ver. 7.70)";
  const QStringList pane = w.PaneLines();
  const QStringList file = FileLines(w);
  ASSERT_EQ(pane.size(), 2);
  ASSERT_EQ(file.size(), 2);
  EXPECT_TRUE(pane[0].endsWith(" " + header)) << pane[0].toStdString();
  EXPECT_TRUE(file[0].endsWith(" " + header)) << file[0].toStdString();
  // The file must not start with a UTF-8 byte order mark.
  EXPECT_FALSE(FileBytes(w).startsWith("\xEF\xBB\xBF"));
  // A line is the short local time, a blank and the text.
  const QString text = "Found valid Halvera folder \"/srv/hv\"";
  ASSERT_TRUE(file[1].endsWith(" " + text));
  // Whatever precedes the text and its blank is the stamp: for "10:05 Found valid …" this leaves
  // "10:05", which must parse in the locale's short time format.
  const QString time = file[1].left(file[1].size() - text.size() - 1);
  EXPECT_TRUE(QTime::fromString(time, QLocale::system().timeFormat(QLocale::ShortFormat)).isValid())
      << time.toStdString();
  EXPECT_TRUE(pane[1].endsWith(" " + text));
}

TEST_F(RunLogTest, LinesCarryTheirColourAndFileOnlyLinesStayOffScreen) {
  TfrmMainTestAccess w;
  w.U().StartLog();
  const std::pair<TLogColor, QColor> colours[] = {
      {TLogColor::clBlack, QColor(0, 0, 0)},    {TLogColor::clRed, QColor(255, 0, 0)},
      {TLogColor::clGreen, QColor(0, 128, 0)},  {TLogColor::clBlue, QColor(0, 0, 255)},
      {TLogColor::clMaroon, QColor(128, 0, 0)},
  };
  for (const auto& [color, rgb] : colours) w.U().WriteLog("line", color);
  // The third argument marks a line for the file only.
  w.U().WriteLog("gbak: writing data for table PATIENTS", TLogColor::clGrayText, true);
  w.U().WriteLog("Praxis Müller – Überweisung", TLogColor::clBlack);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.PaneLineColor(1 + i), colours[i].second) << i;

  const QStringList pane = w.PaneLines();
  const QStringList file = FileLines(w);
  // The pane holds 7 lines: the header, five colour lines and the accented line. The file holds 8,
  // because it also gets the file-only line.
  ASSERT_EQ(pane.size(), 7);
  ASSERT_EQ(file.size(), 8);
  EXPECT_FALSE(pane.join('\n').contains("gbak: writing"));
  EXPECT_TRUE(file[6].endsWith(" gbak: writing data for table PATIENTS"));
  // FileLines decodes as UTF-8, so the accented text comes back intact only if it was written as
  // UTF-8.
  EXPECT_TRUE(file[7].endsWith(" Praxis Müller – Überweisung"));  // UTF-8 in the file
}

TEST_F(RunLogTest, TraceWritesNothing) {
  TfrmMainTestAccess w;
  w.U().StartLog();
  w.U().Trace("UnpackPackage: Package=12");
  // Trace leaves both the pane and the file at the header alone.
  EXPECT_EQ(w.PaneLines().size(), 1);
  EXPECT_EQ(FileLines(w).size(), 1);
}

TEST_F(RunLogTest, MissingFolderIsSilentAndTheFileIsCompletedLater) {
  TfrmMainTestAccess w;
  w.Script();  // no prompt may appear
  w.U().StartLog();
  // The folder is removed after StartLog has created the file in it, so the next writes find no
  // folder.
  ASSERT_TRUE(QDir(LogFolder()).removeRecursively());
  EXPECT_NO_THROW(w.U().WriteLog("Prepare download"));
  EXPECT_NO_THROW(w.U().WriteLog("Downloading package 6", TLogColor::clRed));
  // The pane still gets both lines, three counting the header, and WriteLog does not recreate the
  // folder.
  EXPECT_EQ(w.PaneLines().size(), 3);
  EXPECT_FALSE(QDir(LogFolder()).exists());

  ASSERT_TRUE(QDir().mkpath(LogFolder()));
  w.U().WriteLog("Downloading package 7");
  const QStringList file = FileLines(w);
  // Once the folder exists again, the file holds the header, the two held-back lines in their
  // order, and then the new one.
  ASSERT_EQ(file.size(), 4);
  EXPECT_TRUE(file[1].endsWith(" Prepare download"));
  EXPECT_TRUE(file[2].endsWith(" Downloading package 6"));
  EXPECT_TRUE(file[3].endsWith(" Downloading package 7"));
}

TEST_F(RunLogTest, FileChangedBehindTheLogIsWrittenWholeAgain) {
  TfrmMainTestAccess w;
  w.U().StartLog();
  w.U().WriteLog("first");
  {
    QFile f(LogFolder() + "/" + w.U().LogFileName());
    // Truncating the file leaves it empty under the log, which still believes it holds the header
    // and "first".
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // emptied by someone else
  }
  w.U().WriteLog("second");
  const QStringList file = FileLines(w);
  // Three lines rather than just "second": the log notices the change and writes the whole run
  // again.
  ASSERT_EQ(file.size(), 3);
  EXPECT_TRUE(file[1].endsWith(" first"));
  EXPECT_TRUE(file[2].endsWith(" second"));
}

TEST_F(RunLogTest, NewLogClearsThePaneAndLeavesTheOldFile) {
  TfrmMainTestAccess w;
  w.U().StartLog();
  w.U().WriteLog("old run");
  const QString first = w.U().LogFileName();
  // The name carries milliseconds, so the short pause gives the second StartLog a different name.
  QThread::msleep(3);
  w.U().StartLog();
  EXPECT_NE(w.U().LogFileName(), first);
  EXPECT_EQ(w.PaneLines().size(), 1);
  EXPECT_EQ(FileLines(w).size(), 1);
  QFile old(LogFolder() + "/" + first);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll().contains(" old run\r\n"));
}

// A package of thousands of files logs a line per file: the pane shows them in batches, yet
// the file gets every line as it comes and the pane every shown line in order, in its colour.
TEST_F(RunLogTest, ABurstOfLinesKeepsEveryLineItsOrderAndItsColour) {
  TfrmMainTestAccess w;
  // Only the lines below: the start (its timer fires while the lines process events, sooner or
  // later depending on the build's speed) stays out, and no prompt may appear.
  w.Find<QTimer>("tStartup")->stop();
  // The scripted prompts stand in for boxes during the burst, as they do in the other tests that
  // call Script.
  w.Script();
  w.show();
  w.ToggleDetails();  // the pane on screen
  w.U().StartLog();
  // Each file line's stamp must equal one of these two short-time readings taken before and after
  // the burst; the byte comparison below fails on any third stamp.
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  const QString before = QLocale::system().toString(QTime::currentTime(), format);
  const TLogColor colours[] = {TLogColor::clBlack, TLogColor::clRed, TLogColor::clGreen, TLogColor::clBlue,
                               TLogColor::clMaroon};
  struct TEntry {
    QString Text;
    TLogColor Color;
    bool FileOnly;
  };
  QList<TEntry> entries;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh line, starting at i = 3 (3, 10, 17 …), is file-only: 429 of the 3000, which
    // leaves 2571 lines for the pane besides the header.
    const bool fileOnly = i % 7 == 3;
    entries.append({QStringLiteral("Extracting updFiles/Praxis Müller/Überweisung_%1.pdf").arg(i),
                    fileOnly ? TLogColor::clGrayText : colours[i % 5], fileOnly});
    w.U().WriteLog(entries.last().Text, entries.last().Color, fileOnly);
  }
  const QString after = QLocale::system().toString(QTime::currentTime(), format);

  // The file: the header, then each line as "<short time> <text>" CR LF in UTF-8, nothing else.
  const QByteArray bytes = FileBytes(w);
  const QStringList file = FileLines(w);
  // Expecting 3001 lines means the header plus every entry, file-only ones included.
  ASSERT_EQ(file.size(), entries.size() + 1);
  QByteArray expected = file[0].toUtf8() + "\r\n";
  for (int i = 0; i < entries.size(); ++i) {
    // The stamp comes from the file itself, but only if it is the "before" reading; otherwise the
    // "after" reading is used and the byte comparison decides.
    const QString& stamp = file[i + 1].startsWith(before + ' ') ? before : after;
    expected += (stamp + ' ' + entries[i].Text).toUtf8() + "\r\n";
  }
  // An exact byte match requires CR LF after every line, UTF-8 text, the entries in order and
  // nothing extra.
  EXPECT_EQ(bytes, expected);

  // The pane: the same lines without the file-only ones, each in its colour.
  const QStringList pane = w.PaneLines();
  QStringList shownInFile{file[0]};
  for (int i = 0; i < entries.size(); ++i)
    if (!entries[i].FileOnly) shownInFile << file[i + 1];
  // The pane must match the file line for line, stamps included, once the file-only lines are
  // removed, so batching may not drop, reorder or restamp any line.
  ASSERT_EQ(pane, shownInFile);
  // Counting starts at 1 to skip the header; ColorOf gives the colour each TLogColor should show
  // in.
  int line = 1;
  for (const TEntry& entry : entries) {
    if (entry.FileOnly) continue;
    ASSERT_EQ(w.PaneLineColor(line), ColorOf(entry.Color)) << line;
    ++line;
  }
}

// The lines of a burst show by themselves a moment later, and all of them before a question.
TEST_F(RunLogTest, WaitingLinesShowBeforeAQuestionAndByThemselves) {
  // The same fifty lines run twice: once followed by a question, once left alone.
  for (bool ask : {true, false}) {
    SCOPED_TRACE(ask ? "question" : "no further line");
    TfrmMainTestAccess w;
    TScriptedPrompts& script = w.Script();
    w.U().StartLog();
    // Fifty lines plus the header make the 51 lines expected on screen.
    for (int i = 0; i < 50; ++i) w.U().WriteLog(QStringLiteral("Extracting file %1").arg(i));
    if (ask) {
      QStringList seen;
      // The scripted answer records what the pane shows at the moment the question arrives, then
      // cancels it.
      script.AnswerDialog<TSelectFileRequest>([&](TSelectFileRequest&) {
        seen = w.ShownPaneLines();
        return int(mrCancel);
      });
      TSelectFileRequest request;
      w.Prompts().Ask(request);
      // All 51 lines are already shown when the question comes, with the last one written at the
      // end.
      ASSERT_EQ(seen.size(), 51);
      EXPECT_TRUE(seen.last().endsWith(" Extracting file 49"));
    } else {
      // With no question, the held-back lines must still reach the screen within 2000 ms.
      EXPECT_TRUE(WaitUntil([&] { return w.ShownPaneLines().size() == 51; }, 2000)) << w.ShownPaneLines().size();
    }
  }
}

}  // namespace
