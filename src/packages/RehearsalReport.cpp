/*
 * Turns a rehearsal report into coloured log lines. It starts with a blue heading, then gives each
 * package a line, either maroon "not reached" or its database updates, each followed by one line
 * per command coloured by outcome. It ends with the metadata version change and either the failure
 * summary in red or the all-applied line in green.
 */
#include "packages/RehearsalReport.h"

#include "Messages.h"
#include "platform/Format.h"

namespace {

QString VersionText(TMetadataVersion version) { return QStringLiteral("%1.%2").arg(version.Major).arg(version.Minor); }

}  // namespace

QVector<std::pair<QString, TLogColor>> RehearsalLines(const TRehearsalReport& report) {
  QVector<std::pair<QString, TLogColor>> lines;
  // Lines are black unless a colour is given.
  auto add = [&lines](const QString& text, TLogColor color = TLogColor::clBlack) { lines.append({text, color}); };
  add(Msg::RehearsalHeading, TLogColor::clBlue);
  for (const TRehearsedPackage& package : report.Packages) {
    add(Format(Msg::RehearsalPackageFmt, {package.Number}));
    // A package after a failure gets only its number and the maroon note, with no update lines.
    if (!package.Reached) {
      add(Msg::RehearsalNotReached, TLogColor::clMaroon);
      continue;
    }
    if (package.DBUpdates.isEmpty()) add(Msg::RehearsalNoDBUpdates);
    for (const TRehearsedDBUpdate& update : package.DBUpdates) {
      add(Format(Msg::RehearsalDBUpdateFmt, {update.Name}));
      for (const TCommandOutcome& c : update.Commands) {
        switch (c.Result) {
          case TCommandResult::Applied: add(Format(Msg::RehearsalAppliedFmt, {c.Command}), TLogColor::clGreen); break;
          case TCommandResult::Skipped: add(Format(Msg::RehearsalSkippedFmt, {c.Command}), TLogColor::clMaroon); break;
          case TCommandResult::NotRehearsed:
            add(Format(Msg::RehearsalNotRehearsedFmt, {c.Command}), TLogColor::clMaroon);
            break;
          case TCommandResult::Ignored: add(Format(Msg::RehearsalIgnoredFmt, {c.Command}), TLogColor::clMaroon); break;
          case TCommandResult::Failed: {
            // The server's message on one line of the report: its lines joined.
            const QString message = (c.Error.Message.isEmpty() ? c.Message : c.Error.Message)
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                        .join(QStringLiteral("; "));
            // A positive StatementNo means a particular statement failed, so its number, line and
            // text are shown; a StatementNo of 0 means no statement ran and only the message is
            // given.
            if (c.Error.StatementNo > 0) {
              add(Format(Msg::RehearsalFailedAtFmt, {c.Command, c.Error.StatementNo, c.Error.Line, message}),
                  TLogColor::clRed);
              QString statement = c.Error.Statement.trimmed();
              // Continuation lines are indented so that a multi-line statement stays aligned
              // beneath its first line in the log.
              statement.replace(QLatin1Char('\n'), QStringLiteral("\n                 "));
              add(Format(Msg::RehearsalStatementFmt, {statement}), TLogColor::clRed);
            } else {
              add(Format(Msg::RehearsalFailedFmt, {c.Command, message}), TLogColor::clRed);
            }
            break;
          }
        }
      }
    }
  }
  add(Format(Msg::RehearsalMetadataFmt, {VersionText(report.From), VersionText(report.To)}));
  // The outcome line comes after the version line, so the report always ends with the verdict.
  if (report.Failed)
    add(report.Failure, TLogColor::clRed);
  else
    add(Msg::RehearsalAllApplied, TLogColor::clGreen);
  return lines;
}
