// hvupdate: the Updater on a terminal, for schedulers and servers without a display.
#include "Messages.h"
#include "cli/CommandLine.h"
#include "platform/Format.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(Format(Msg::TitleFmt, {Msg::ProductName, Msg::UpdaterName}));
  QStringList arguments = QCoreApplication::arguments();
  // Drops the program name, so the parser sees only the arguments.
  arguments.removeFirst();
  const TParseResult parsed = ParseCommandLine(arguments);
  // With no verb to run, the parser's output and error text are printed (either may be empty) and
  // its exit code is returned.
  if (!parsed.Verb) {
    std::fputs(parsed.Output.toUtf8().constData(), stdout);
    std::fputs(parsed.Error.toUtf8().constData(), stderr);
    return parsed.ExitCode;
  }
  // The verb's exit code becomes the process's.
  return parsed.Verb->Run(parsed.Invocation);
}
