/*
 * Runs an installer program that comes with a database update. The command is split into a program
 * file and parameters, and a setup INI naming the common folder, the database folder and the login
 * is written into the unpack folder. If the program file lies inside that folder, it gets the
 * owner's execute bit. The program is then run and waited for, and the INI is removed whether or
 * not the run succeeds.
 */
#include "packages/ProgramExecution.h"

#include "Messages.h"
#include "config/THVSetupIni.h"
#include "database/fb/TFbDatabase.h"
#include "libs/Finally.h"
#include "libs/TOperationHost.h"
#include "libs/Utilities.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void SplitProgramCommand(const QString& command, QString& programFile, QString& parameters) {
  // Searching the upper-cased copy matches any letter case. For "setup.exe /s", ".EXE " is found
  // at 5, so the program is left(9) = "setup.exe" and the parameters are mid(10) = "/s".
  const int p = command.toUpper().indexOf(QLatin1String(".EXE "));
  if (p < 0) {
    programFile = command.trimmed();
    parameters.clear();
    return;
  }
  programFile = command.left(p + 4);
  parameters = command.mid(p + 5);
}

QString WriteProgramSetupIni(const QString& folder, const QString& commonFolder, const TFbDatabase& ibDB) {
  const QString fileName =
      AppendCharIfMissing(folder, QLatin1Char(PathDelim)) + QLatin1String(Msg::ProgramSetupIniName);
  QString databaseFolder = ibDB.DBName();
  // Trailing characters are cut until a separator remains, so "srv:/data/med.fdb" becomes
  // "srv:/data/"; a name with no separator leaves an empty folder.
  while (!databaseFolder.isEmpty() && !databaseFolder.endsWith(QLatin1Char('\\')) &&
         !databaseFolder.endsWith(QLatin1Char('/')))
    databaseFolder.chop(1);
  const TFbConnectParams& login = ibDB.ConnectParams();
  THVSetupIni::WriteProgramValues(fileName, commonFolder, databaseFolder, login.UserName, login.Password);
  return fileName;
}

namespace {

void MakeExecutableInUnpackFolder(const QString& programFile, const QString& folder, const QString& updateFolder) {
  const QString path = QDir::isAbsolutePath(programFile) ? programFile : QDir(folder).absoluteFilePath(programFile);
  const QFileInfo program(path);
  const QString unpack = QFileInfo(updateFolder).canonicalFilePath();
  // Canonical paths resolve links and "..", and the appended '/' keeps a sibling folder such as
  // "unpack2" from matching "unpack". An empty canonical path (the folder is missing) means no
  // change.
  if (!program.isFile() || unpack.isEmpty() || !program.canonicalFilePath().startsWith(unpack + QLatin1Char('/')))
    return;
  if (!(program.permissions() & QFileDevice::ExeOwner))
    QFile::setPermissions(path, program.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

}  // namespace

int RunProgram(TOperationHost& host, const QString& programFile, const QString& folder, const QString& parameters,
               const QString& updateFolder, const QString& commonFolder, const TFbDatabase& ibDB) {
  host.ShowProgressAndLog(Format(Msg::ExecuteFileFmt, {programFile}));
  const QString iniFile = WriteProgramSetupIni(updateFolder, commonFolder, ibDB);
  QString commandLine = Format(Msg::ProgramIniSwitchFmt, {iniFile});
  if (!parameters.trimmed().isEmpty()) commandLine = Format("%s %s", {commandLine, parameters});
  MakeExecutableInUnpackFolder(programFile, folder, updateFolder);
  int exitCode = 0;
  // The second callable runs even when RunAndWait throws, so the INI holding the login never
  // outlives the run.
  Finally([&] { exitCode = RunAndWait(programFile, folder, commandLine, false); }, [&] { QFile::remove(iniFile); });
  if (exitCode != 0) host.WriteLog(Format(Msg::ProgramExitCodeFmt, {programFile, exitCode}), TLogColor::clRed);
  return exitCode;
}
