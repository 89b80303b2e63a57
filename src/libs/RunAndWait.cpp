// Starting an installer program and waiting for it while the window stays alive.
#include "libs/Utilities.h"

#include "Messages.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// How often the wait lets the window process its events.
constexpr int WaitSliceMs = 50;

[[noreturn]] void CannotStart(const QString& fileName, const QString& folder, int code, const QString& text) {
  RaiseSystemError(code, folder.isEmpty() ? Format(Msg::StartFileFailedFmt, {fileName, text})
                                          : Format(Msg::StartFileInFolderFailedFmt, {fileName, folder, text}));
}

// A relative name is looked for in the working folder first (the installer lies beside its
// package's files), then, when it names no folder, along PATH. "" when nothing is found.
QString LocateProgram(const QString& fileName, const QString& folder) {
  if (QDir::isAbsolutePath(fileName)) return QFileInfo::exists(fileName) ? fileName : QString();
  if (!folder.isEmpty()) {
    const QString inFolder = QDir(folder).absoluteFilePath(fileName);
    if (QFileInfo::exists(inFolder)) return QDir::cleanPath(inFolder);
  }
  if (!fileName.contains(QLatin1Char(PathDelim))) return QStandardPaths::findExecutable(fileName);
  return QFileInfo::exists(fileName) ? QDir::current().absoluteFilePath(fileName) : QString();
}

// QProcess reports a failed exec only as text ("execvp: Exec format error"): recover its code.
int StartErrorCode(const QString& errorText) {
  for (int code : {ENOEXEC, EACCES, ENOENT, ETXTBSY, ENOMEM, E2BIG, ELOOP, ENAMETOOLONG, ENOTDIR, EPERM})
    if (errorText.endsWith(SystemErrorText(code))) return code;
  return 0;
}

}  // namespace

int RunAndWait(const QString& fileName, const QString& folder, const QString& parameters, bool show) {
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) CannotStart(fileName, folder, ENOENT, SystemErrorText(ENOENT));
  const QString program = LocateProgram(fileName, folder);
  if (program.isEmpty()) CannotStart(fileName, folder, ENOENT, SystemErrorText(ENOENT));
  struct stat st;
  if (::stat(QFile::encodeName(program).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    CannotStart(fileName, folder, EISDIR, SystemErrorText(EISDIR));
  if (::access(QFile::encodeName(program).constData(), X_OK) != 0)
    CannotStart(fileName, folder, errno, SystemErrorText(errno));

  QProcess process;
  process.setProgram(program);
  process.setArguments(QProcess::splitCommand(parameters));
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  // Nothing reads the program's output: a shown program writes to ours, a hidden one to nowhere.
  process.setStandardInputFile(QProcess::nullDevice());
  if (show) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
  } else {
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
  }
  process.start();
  // Starting can take a while on a busy computer; the window keeps answering meanwhile.
  while (!process.waitForStarted(WaitSliceMs)) {
    if (process.state() == QProcess::NotRunning)
      CannotStart(fileName, folder, StartErrorCode(process.errorString()), process.errorString());
    QCoreApplication::processEvents();
  }

  while (process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents();
    process.waitForFinished(WaitSliceMs);
  }
  // Ended by a signal: 128 + the signal number, as a shell reports it.
  if (process.exitStatus() == QProcess::CrashExit) return 128 + process.exitCode();
  return process.exitCode();
}
