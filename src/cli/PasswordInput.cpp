/*
 * Reads a password either from the first line of a file or from standard input. While it is typed
 * at a terminal, echo is switched off and afterwards restored. Trailing carriage returns and line
 * breaks are stripped in both cases, so CRLF input gives the same password as LF input.
 */
#include "cli/PasswordInput.h"

#include "Messages.h"
#include "libs/Finally.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <string>

QString ReadPasswordFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(Format(Msg::CliPasswordFileFmt, {fileName, file.errorString()}));
  QByteArray line = file.readLine();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

bool ReadPasswordLine(const QString& prompt, QString& password) {
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  bool read = false;
  Finally(
      [&] {
        for (int c; (c = std::fgetc(stdin)) != EOF;) {
          // Any character read, even just the line break, counts as a line, so an empty line
          // returns true with an empty password.
          read = true;
          if (c == '\n') break;
          line += char(c);
        }
      },
      [&] {
        if (!terminal) return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
      });
  while (!line.empty() && line.back() == '\r') line.pop_back();
  password = QString::fromStdString(line);
  return read;
}
