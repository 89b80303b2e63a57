#include "cli/UpdateVerb.h"

#include "Messages.h"
#include "app/TUpdater.h"
#include "cli/CommandLine.h"
#include "cli/TConsoleView.h"
#include "libs/Exception.h"
#include "libs/Format.h"

#include <QFile>
#include <unistd.h>

namespace {

// The first line of the password file, without its line break.
QString ReadPasswordFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(Format(Msg::CliPasswordFileFmt, {fileName, file.errorString()}));
  QByteArray line = file.readLine();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

}  // namespace

int RunUpdateVerb(const TInvocation& invocation) {
  const TAnswerMode mode = invocation.Has(QStringLiteral("yes"))  ? TAnswerMode::Yes
                           : invocation.Has(QStringLiteral("no")) ? TAnswerMode::No
                                                                  : TAnswerMode::Ask;
  TConsoleView view(TConsoleView::UseColour(), mode, ::isatty(STDIN_FILENO));
  TUpdater updater(view);
  try {
    const bool hasUser = invocation.Has(QStringLiteral("user")), hasFile = invocation.Has(QStringLiteral("password-file"));
    if (hasUser != hasFile) throw Exception(Msg::CliUserNeedsPasswordFile);
    if (hasUser)
      view.ConsolePrompts().SetLogin(invocation.Options.value(QStringLiteral("user")),
                                     ReadPasswordFile(invocation.Options.value(QStringLiteral("password-file"))));
    updater.RunStartup();
    updater.RunUpdate(!invocation.Has(QStringLiteral("attended")));
  } catch (const std::exception& e) {
    TConsoleView::Print(stderr, ExceptionMessage(e) + QLatin1Char('\n'));
    return ecFailure;
  }
  // A run that installed everything leaves nothing available; one that still has packages
  // ended at the question about the other users.
  return updater.PackagesAvailable() ? ecNotInstalled : ecSuccess;
}
