/*
 * Runs the full startup, then prints a summary to standard output: folders, database state,
 * edition, users, package and metadata versions. Lines about an interrupted earlier run come
 * first, and that case also decides the exit code ahead of available packages: 5, otherwise 3 when
 * packages are available, otherwise 0.
 */
#include "cli/StatusVerb.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "cli/VerbRunner.h"
#include "database/DatabaseProbe.h"
#include "platform/Format.h"

namespace {

QString Line(const char* label, const QString& value) {
  return QString::fromUtf8(label) + QLatin1Char(' ') + value + QLatin1Char('\n');
}

QString Summary(const TUpdater& u) {
  QString text = QStringLiteral("\n");
  for (const QString& line : u.InterruptedRun()) text += line + QLatin1Char('\n');
  text += Line(Msg::LabelHVFolder, u.CommonFolder());
  text += Line(Msg::LabelMedical, u.DatabaseName());
  // Shutdown mode 0 is shown as online; any other mode is described by ShutdownStateText.
  text += Line(Msg::CliDatabaseState, u.ShutdownMode() == 0 ? QString::fromUtf8(Msg::CliDatabaseOnline)
                                                            : ShutdownStateText(u.DatabaseName(), u.ShutdownMode()));
  text += Line(Msg::LabelEdition, TUpdater::EditionName(u.Edition()));
  text += Line(Msg::LabelUsersConnected, Format("%d", {u.UsersConnected()}));
  text += Line(Msg::LabelPackage, Format("%d", {u.PackageNumber()}));
  text += Line(Msg::CliPackageAvailable, Format("%d", {u.AvailablePackageNumber()}));
  text += Line(Msg::LabelMetadata, Format(Msg::MetadataVersionFmt, {u.MetadataMajor(), u.MetadataMinor()}));
  text +=
      Line(Msg::CliServerMetadata, Format(Msg::MetadataVersionFmt, {u.ServerMetadataMajor(), u.ServerMetadataMinor()}));
  if (!u.ServerMessage().trimmed().isEmpty()) text += Line(Msg::CliServerMessage, u.ServerMessage());
  // The detail text uses CRLF breaks and each line is trimmed. An empty detail still adds one
  // empty line, since splitting an empty string yields one part.
  for (const QString& line : u.StatusDetail().split(QStringLiteral("\r\n"))) text += line.trimmed() + QLatin1Char('\n');
  return text;
}

}  // namespace

int RunStatusVerb(const TInvocation& invocation) {
  return RunOnController(invocation, TVerbStartup::Full, [](TUpdater& updater, TConsoleView&) {
    TConsoleView::Print(stdout, Summary(updater));
    if (!updater.InterruptedRun().isEmpty()) return ecEarlierRunInterrupted;
    return updater.PackagesAvailable() ? ecPackagesAvailable : ecSuccess;
  });
}
