#include "cli/StatusVerb.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "libs/Exception.h"
#include "libs/Format.h"

#include <cstdio>
#include <unistd.h>

namespace {

void Print(FILE* stream, const QString& text) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

QString Line(const char* label, const QString& value) { return QString::fromUtf8(label) + QLatin1Char(' ') + value + QLatin1Char('\n'); }

QString Summary(const TUpdater& u) {
  QString text = QStringLiteral("\n");
  text += Line(Msg::LabelHVFolder, u.CommonFolder());
  text += Line(Msg::LabelMedical, u.DatabaseName());
  text += Line(Msg::LabelEdition, TUpdater::EditionName(u.Edition()));
  text += Line(Msg::LabelUsersConnected, Format("%d", {u.UsersConnected()}));
  text += Line(Msg::LabelPackage, Format("%d", {u.PackageNumber()}));
  text += Line(Msg::CliPackageAvailable, Format("%d", {u.AvailablePackageNumber()}));
  text += Line(Msg::LabelMetadata, Format(Msg::MetadataVersionFmt, {u.MetadataMajor(), u.MetadataMinor()}));
  text += Line(Msg::CliServerMetadata, Format(Msg::MetadataVersionFmt, {u.ServerMetadataMajor(), u.ServerMetadataMinor()}));
  if (!u.ServerMessage().trimmed().isEmpty()) text += Line(Msg::CliServerMessage, u.ServerMessage());
  for (const QString& line : u.StatusDetail().split(QStringLiteral("\r\n"))) text += line.trimmed() + QLatin1Char('\n');
  return text;
}

}  // namespace

int RunStatusVerb(const TInvocation& invocation) {
  const TAnswerMode mode = invocation.Has(QStringLiteral("yes"))  ? TAnswerMode::Yes
                           : invocation.Has(QStringLiteral("no")) ? TAnswerMode::No
                                                                  : TAnswerMode::Ask;
  TConsoleView view(TConsoleView::UseColour(), mode, ::isatty(STDIN_FILENO));
  TUpdater updater(view);
  try {
    updater.RunStartup();
  } catch (const std::exception& e) {
    Print(stderr, ExceptionMessage(e) + QLatin1Char('\n'));
    return ecFailure;
  }
  Print(stdout, Summary(updater));
  return updater.PackagesAvailable() ? ecPackagesAvailable : ecSuccess;
}
