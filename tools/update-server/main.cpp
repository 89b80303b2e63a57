// update-server: the test update server as a program, for the demo and for trying the
// Updater by hand. Runs until it receives SIGINT or SIGTERM.
#include "TAnswerFile.h"
#include "TTestUpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("update-server");
  QCommandLineParser parser;
  parser.setApplicationDescription("Test update server for Halvera Web Update.");
  parser.addHelpOption();
  // Defaults to "0", so leaving the option out asks for a free port.
  const QCommandLineOption port("port", "Port on 127.0.0.1 (0 or left out: a free one).", "port", "0");
  const QCommandLineOption answers("answers", "Answer description file (see README.md).", "file");
  const QCommandLineOption packages("packages", "Package folder: <folder>/<edition folder>/hvpack_N.zip.", "folder");
  const QCommandLineOption cert("cert", "PEM certificate: serve HTTPS (needs --key).", "file");
  const QCommandLineOption key("key", "PEM private key of --cert.", "file");
  parser.addOptions({port, answers, packages, cert, key});
  parser.process(app);

  bool portOk = false;
  // toInt rejects text such as "80a" or an empty value by clearing portOk.
  const int portNumber = parser.value(port).toInt(&portOk);
  // Usage errors exit with 2, failures while setting up or starting the server with 1.
  if (!portOk || portNumber < 0 || portNumber > 65535) {
    std::fprintf(stderr, "update-server: --port must be a number from 0 to 65535\n");
    return 2;
  }
  // Exactly one of the two given is an error; neither serves plain HTTP.
  if (parser.isSet(cert) != parser.isSet(key)) {
    std::fprintf(stderr, "update-server: --cert and --key go together\n");
    return 2;
  }
  if (parser.isSet(packages) && !QFileInfo(parser.value(packages)).isDir()) {
    std::fprintf(stderr, "update-server: package folder %s does not exist\n", qPrintable(parser.value(packages)));
    return 2;
  }

  TTestUpdateServer server;
  try {
    // Answers and the package folder are set before listening, so even the first request sees
    // them.
    if (parser.isSet(answers)) TAnswerFile::Apply(parser.value(answers), server);
    if (parser.isSet(packages)) server.SetPackageFolder(QFileInfo(parser.value(packages)).absoluteFilePath());
    if (parser.isSet(cert))
      server.StartTls(parser.value(cert), parser.value(key), portNumber);
    else
      server.Start(portNumber);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "update-server: %s\n", e.what());
    return 1;
  }
  // Printed only after Start, so with port 0 the URL carries the port actually chosen; the flush
  // lets a program reading a pipe get the line at once.
  std::printf("%s\n", qPrintable(server.BaseURL()));
  std::fflush(stdout);

  int received = 0;
  // The signals are blocked, so their default action never ends the process; sigwait returns
  // instead and Stop runs before exit.
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
