/*
 * Writes the controller's output to standard output: run-log lines, optionally coloured, and one
 * progress line that is redrawn in place. FProgressShown records whether such a line is on screen,
 * so LogLine prepends a clear to it and HideProgress wipes it. DrawProgressLine redraws at most
 * once per 100 ms unless forced. TransferProgress keeps a clock for each transfer to compute rate
 * and time left. Without a progress line, it prints a plain line every PlainTransferIntervalMs
 * instead.
 */
#include "cli/TConsoleView.h"

#include "Messages.h"
#include "platform/Format.h"

#include <QCoreApplication>

#include <sys/ioctl.h>
#include <unistd.h>
#include <cstdio>

namespace {

// ANSI colours nearest to the window's: red, green (dark), blue, maroon, grey.
const char* Escape(TLogColor color) {
  switch (color) {
    // Black is the terminal's own colour, so the line gets no escape and no reset.
    case TLogColor::clBlack: return nullptr;
    case TLogColor::clRed: return "\033[31m";
    case TLogColor::clGreen: return "\033[32m";
    case TLogColor::clBlue: return "\033[34m";
    case TLogColor::clMaroon: return "\033[38;5;88m";
    case TLogColor::clGrayText: return "\033[90m";
  }
  return nullptr;
}

// Carriage return to column 0, then erase to the end of the line, so shorter text leaves no tail
// of the old line.
const char* const kClearLine = "\r\033[K";
// A service reports thousands of lines a second; the terminal gets a few of them.
constexpr qint64 kProgressIntervalMs = 100;

int TerminalWidth() {
  winsize size{};
  // Asks the terminal behind standard output for its columns; when it is no terminal or reports 0
  // columns, 80 is assumed.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

void TConsoleView::Write(const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);  // a scheduler's log holds every line, even of a run that is killed
}

void TConsoleView::LogLine(const QString& line, TLogColor color) {
  QString text = line;
  // CR LF and lone CR become LF, so a carriage return inside a message cannot move back and
  // overwrite its own line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const char* escape = FColour ? Escape(color) : nullptr;
  // The reset comes before the newline so the colour does not carry over to the next line or the
  // progress line.
  QByteArray bytes = escape ? QByteArray(escape) + text.toUtf8() + "\033[0m\n" : text.toUtf8() + '\n';
  if (FProgressShown) bytes.prepend(kClearLine);  // the line takes the progress line's place
  FProgressShown = false;
  Write(bytes);
}

void TConsoleView::FileOnlyLine(const QString& line) {
  // Only with --verbose and no progress line, because otherwise these lines would interrupt the
  // updating line.
  if (FServiceLines && !FProgressLine) LogLine(line, TLogColor::clGrayText);
}

void TConsoleView::ShowProgress(const QString& text, bool showBar, const QString& caption, int position, int max) {
  if (!FProgressLine) return;
  QString line = text.simplified();
  // The product is taken in 64 bits so position * 100 cannot overflow int; e.g. position 3 of 8
  // gives 300 / 8 = 37 percent, truncated.
  if (showBar && max > 0) line = Format(Msg::CliProgressFmt, {caption, int(qint64(position) * 100 / max), line});
  DrawProgressLine(line, false);
}

void TConsoleView::DrawProgressLine(const QString& text, bool force) {
  // Skipped when drawn less than 100 ms ago; a first draw (timer not started) or a forced one
  // always goes through.
  if (!force && FProgressShown && FProgressDrawn.isValid() && FProgressDrawn.elapsed() < kProgressIntervalMs) return;
  QString line = text;
  // E.g. 80 columns keeps 79 characters, so the cursor never wraps to a second line that the clear
  // could not reach.
  line.truncate(TerminalWidth() - 1);  // one terminal line, so the next draw overwrites all of it
  Write(kClearLine + line.toUtf8());
  FProgressShown = true;
  FProgressDrawn.start();
}

void TConsoleView::TransferProgress(const QString& text, const QString&, qint64 received, qint64 total) {
  // A transfer counts as new when its text changes, its byte count goes backwards, or the previous
  // one completed and invalidated the clock.
  if (text != FTransferText || received < FTransferLast || !FTransferClock.isValid()) {
    // A new transfer (or one that starts over): its own clock, so the rate is its own.
    FTransferText = text;
    FTransferStart = received;
    FTransferClock.start();
    FTransferPlain.start();
  }
  FTransferLast = received;
  const double seconds = FTransferClock.elapsed() / 1000.0;
  // Rate is 0 for the first 0.1 s to avoid wild values; e.g. 2,000,000 bytes in 4 s gives 500,000
  // B/s, shown as 500.0 kB.
  const double rate = seconds > 0.1 ? double(received - FTransferStart) / seconds : 0.0;
  // A negative total means unknown size; a total of 0 counts as complete at once.
  const bool done = total >= 0 && received >= total;
  const QString name = text.simplified();
  QString line;
  if (done)
    line = Format(Msg::CliTransferDoneFmt, {name, ByteText(double(received)), DurationText(seconds), ByteText(rate)});
  else if (total > 0)
    line =
        Format(Msg::CliTransferFmt, {name, ByteText(double(received)), ByteText(double(total)), ByteText(rate),
                                     rate > 0 ? DurationText(double(total - received) / rate) : QStringLiteral("?")});
  else
    line = Format(Msg::CliTransferUnknownFmt, {name, ByteText(double(received)), ByteText(rate)});
  // On completion the progress line is forced, so the final figures are drawn despite the
  // throttle.
  if (FProgressLine) {
    DrawProgressLine(line, done);
  } else if (done || FTransferPlain.elapsed() >= PlainTransferIntervalMs) {
    Write(line.toUtf8() + '\n');
    FTransferPlain.start();
  }
  // Without this, a later transfer with the same text would continue this one's clock and rate.
  if (done) FTransferClock.invalidate();  // the next report starts a new transfer
}

QString TConsoleView::ByteText(double bytes) {
  // Units step by 1000, not 1024; below 1000 the whole byte count is shown.
  if (bytes < 1000) return QString::number(qint64(bytes)) + QStringLiteral(" B");
  static const char* const units[] = {"kB", "MB", "GB", "TB"};
  int unit = 0;
  bytes /= 1000;
  // E.g. 4,500,000 becomes 4500 and then 4.5 with unit MB; the loop stops at TB, so larger sizes
  // show as thousands of TB.
  while (bytes >= 1000 && unit < 3) {
    bytes /= 1000;
    ++unit;
  }
  return Format(QStringLiteral("%1.1f %s"), {bytes, units[unit]});
}

QString TConsoleView::DurationText(double seconds) {
  // Rounded to the nearest second: 65.4 gives 65, i.e. "1:05"; 3723 gives "1:02:03".
  const qint64 s = qint64(seconds + 0.5);
  if (s >= 3600) return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

void TConsoleView::HideProgress() {
  // Leaves the cursor at column 0 on an empty line, so the next output starts clean.
  if (FProgressShown) Write(kClearLine);
  FProgressShown = false;
}

void TConsoleView::CloseRequested() { QCoreApplication::exit(0); }

void TConsoleView::ProcessMessages() { QCoreApplication::processEvents(); }

bool TConsoleView::UseColour() { return ::isatty(STDOUT_FILENO) && qEnvironmentVariableIsEmpty("NO_COLOR"); }

void TConsoleView::Print(FILE* stream, const QString& text) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}
