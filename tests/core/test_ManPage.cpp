// The manual page of hvupdate as "man" shows it: every verb, option and exit code of --help.
#include "Messages.h"
#include "cli/CommandLine.h"
#include "cli/ManPage.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Fills the placeholders of the page template from the source tree; a failed open is reported, but
// the test goes on with an empty template.
QString FilledPage() {
  QFile file(QStringLiteral(HV_SOURCE_DIR "/packaging/hvupdate.1.in"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
  return FillManPage(QString::fromUtf8(file.readAll()));
}

// The page as plain text, one paragraph a line; Warnings gets what the formatter complained about.
QString Render(const QString& page, QString& warnings) {
  QProcess groff;
  // -ww turns on all warnings, a line length of 2000 ens keeps each paragraph on one line, and the
  // -P options make grotty emit plain text without overstriking or underlining, so the output can
  // be searched directly.
  groff.start(QStringLiteral("groff"), {"-man", "-Tascii", "-ww", "-rLL=2000n", "-P-cbou"});
  EXPECT_TRUE(groff.waitForStarted());
  groff.write(page.toUtf8());
  // Closing the input tells groff the page is complete; without it waitForFinished would wait in
  // vain.
  groff.closeWriteChannel();
  EXPECT_TRUE(groff.waitForFinished());
  warnings = QString::fromUtf8(groff.readAllStandardError());
  EXPECT_EQ(groff.exitCode(), 0) << warnings.toStdString();
  return QString::fromUtf8(groff.readAllStandardOutput());
}

TEST(ManPage, ShowsEveryVerbOptionAndExitCodeOfTheHelp) {
  if (QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty()) {
    // Missing groff is a failure when CI is "true" and a skip elsewhere.
    if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << "groff is missing (tools/install-deps.sh)";
    GTEST_SKIP() << "groff is not installed";
  }
  const QString page = FilledPage();
  // Any @NAME@ marker left means FillManPage missed a placeholder.
  EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("@[A-Z_]+@")))) << "a placeholder is left";
  QString warnings;
  const QString text = Render(page, warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.toStdString();
  // simplified turns line breaks and indentation into single spaces, so each entry compares as one
  // line.
  const QString flat = text.simplified();

  for (const TCliVerb& verb : CliVerbs()) {
    SCOPED_TRACE(verb.Name);
    // A verb heading is its name alone on a line indented by three spaces.
    EXPECT_TRUE(text.contains(QStringLiteral("\n   %1\n").arg(verb.Name))) << "no heading";
    QString usage = QStringLiteral("hvupdate %1 ").arg(verb.Name);
    if (verb.ArgumentName) usage += QString::fromLatin1(verb.ArgumentName) + QLatin1Char(' ');
    EXPECT_TRUE(flat.contains(usage + QStringLiteral("[options]")));
    // The summary and help of a verb must appear together, joined by a full stop and a space.
    EXPECT_TRUE(flat.contains(QString::fromLatin1(verb.Summary).simplified() + QStringLiteral(". ") +
                              QString::fromLatin1(verb.Help).simplified()));
    for (const TCliOption& option : verb.Options) {
      QString entry = QString::fromLatin1(option.Name);
      if (option.ValueName) entry += QLatin1Char(' ') + QString::fromLatin1(option.ValueName);
      EXPECT_TRUE(flat.contains(entry + QLatin1Char(' ') + QString::fromLatin1(option.Help).simplified()))
          << option.Name;
    }
  }
  // The exit codes word for word, in their order.
  QString codes = ExitCodesText(nullptr).simplified();
  // Drops everything up to the first colon and the space after it, leaving only the codes
  // themselves.
  codes.remove(0, codes.indexOf(QLatin1Char(':')) + 2);
  // 12 is the length of "EXIT STATUS ", so the slice starts at the first code and spans exactly
  // the length of the codes text.
  const qsizetype from = flat.indexOf(QStringLiteral("EXIT STATUS ")) + 12;
  EXPECT_EQ(flat.mid(from, codes.size()), codes);
}

TEST(ManPage, EscapesWhatTheFormatterWouldMisread) {
  const struct {
    const char* Text;
    const char* Escaped;
  } cases[] = {
      {"--yes and --no", "\\-\\-yes and \\-\\-no"},
      {"the run-log file (--dated)", "the run-log file (\\-\\-dated)"},
      {"\"--file\" or [-h]", "\"\\-\\-file\" or [\\-h]"},
      {"C:\\GDB_COMMON", "C:\\eGDB_COMMON"},
      {".original beside it", "\\&.original beside it"},
      {"'quoted", "\\&'quoted"},
      {"backup/restore", "backup/restore"},
  };
  // ManEscape writes hyphens as \-, a backslash as \e, and puts \& before a leading full stop or
  // apostrophe so groff does not read the line as a request; other characters such as slashes pass
  // unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(ManEscape(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Escaped)) << c.Text;
}

}  // namespace
