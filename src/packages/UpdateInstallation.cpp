// The controller's installation operations: scripts and programs of database updates, and the
// packages of a run.
#include "app/TUpdater.h"

#include "Messages.h"
#include "libs/Exception.h"
#include "libs/Format.h"
#include "packages/ProgramExecution.h"
#include "packages/ScriptExecution.h"

// Forwards to the free function with this controller, ibDB, the parameters and the skip setting.
void TUpdater::RunScript(const QString& scriptPath) {
  ::RunScript(*this, ibDB, FDBParameters, FSkipNonExistingScriptCommands, scriptPath);
}

void TUpdater::RunProgram(const QString& programFile, const QString& folder, const QString& parameters,
                          const QString& updateFolder) {
  ::RunProgram(*this, programFile, folder, parameters, updateFolder, FCommonFolder, ibDB);
}

// The log starts first so failures can be written to it.
void TUpdater::RunScriptCommand(const QString& scriptPath) {
  StartLog();
  try {
    LoadSettings();
    ProbeDatabase();
    RefreshStatus(false);
    // Settings, database probe and status come before the script, which runs under the run lock.
    WithRunLock([&] { RunScript(scriptPath); });
  } catch (const std::exception& e) {
    WriteLog(Format(Msg::StartupErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
    // After the failure is logged in red as a startup error, the same exception goes on to the
    // caller.
    throw;
  }
}
