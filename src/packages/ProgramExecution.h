#pragma once
#include <QString>

class TFbDatabase;
class TOperationHost;

// A program command of a database update: the program file up to and including ".EXE" when
// ".EXE " occurs in it (any letter case), the rest after that blank as parameters (not
// trimmed); otherwise the whole command, trimmed, and no parameters.
void SplitProgramCommand(const QString& command, QString& programFile, QString& parameters);

// Writes "hvsetup.ini" into Folder (owner-only) with what an installer program reads: the
// common folder, the database's folder as ibDB names it, its user and scrambled password.
// Returns the file's full name.
QString WriteProgramSetupIni(const QString& folder, const QString& commonFolder, const TFbDatabase& ibDB);

// Starts ProgramFile in Folder with /i="<setup INI in UpdateFolder>" and Parameters, hidden,
// and waits for it; the setup INI is deleted afterwards in every case. A program file inside
// UpdateFolder (the run's own unpack folder) gets its owner's execute bit first: archives made
// on Windows carry no Unix modes. A non-zero exit code is written to the run log in red and
// returned, and the installation goes on; a program that cannot be started raises the system
// error.
int RunProgram(TOperationHost& host, const QString& programFile, const QString& folder, const QString& parameters,
               const QString& updateFolder, const QString& commonFolder, const TFbDatabase& ibDB);
