#include "packages/ProgramExecution.h"

#include "Messages.h"
#include "config/THVSetupIni.h"
#include "database/fb/TFbDatabase.h"
#include "libs/Finally.h"
#include "libs/TOperationHost.h"
#include "libs/Utilities.h"
#include "platform/Format.h"
#include "platform/ShellFolders.h"

#include <QFile>

void SplitProgramCommand(const QString& command, QString& programFile, QString& parameters) {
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
  while (!databaseFolder.isEmpty() && !databaseFolder.endsWith(QLatin1Char('\\')) &&
         !databaseFolder.endsWith(QLatin1Char('/')))
    databaseFolder.chop(1);
  const TFbConnectParams& login = ibDB.ConnectParams();
  THVSetupIni::WriteProgramValues(fileName, commonFolder, databaseFolder, login.UserName, login.Password);
  return fileName;
}

void RunProgram(TOperationHost& host, const QString& programFile, const QString& folder, const QString& parameters,
                const QString& updateFolder, const QString& commonFolder, const TFbDatabase& ibDB) {
  host.ShowProgressAndLog(Format(Msg::ExecuteFileFmt, {programFile}));
  const QString iniFile = WriteProgramSetupIni(updateFolder, commonFolder, ibDB);
  QString commandLine = Format(Msg::ProgramIniSwitchFmt, {iniFile});
  if (!parameters.trimmed().isEmpty()) commandLine = Format("%s %s", {commandLine, parameters});
  int exitCode = 0;
  Finally([&] { exitCode = RunAndWait(programFile, folder, commandLine, false); }, [&] { QFile::remove(iniFile); });
  if (exitCode != 0) host.WriteLog(Format(Msg::ProgramExitCodeFmt, {programFile, exitCode}), TLogColor::clRed);
}
