#pragma once
#include "database/fb/TFbScriptRunner.h"

#include <QString>

// What became of one command of a database update's pending block.
enum class TCommandResult { Applied, Skipped, NotRehearsed, Ignored, Failed };

struct TCommandOutcome {
  TCommandOutcome() = default;
  TCommandOutcome(const QString& dbUpdate, const QString& command, TCommandResult result,
                  const TFbScriptError& error = {}, const QString& message = QString())
      : DBUpdate(dbUpdate), Command(command), Result(result), Error(error), Message(message) {}

  QString DBUpdate;  // the database update's name ("DB0000121")
  QString Command;   // as the command file names it
  TCommandResult Result = TCommandResult::Applied;
  TFbScriptError Error;  // Failed scripts: the failing statement (StatementNo 0 when none ran)
  QString Message;       // Failed: the error's message
};
