#pragma once
#include <QString>
#include <QStringList>

// The run-log file of one start: named by the start's date and time, in the "Application
// logs" folder, one CR LF line per entry. Writing never raises; a failed write is retried
// with the whole log on the next line.
class TRunLogFile {
public:
  // A new log: new file name, no lines.
  void Start();
  // Appends Line (already time-stamped) and writes it to the file.
  void Add(const QString& line);

  const QString& FileName() const { return FLogFileName; }
  const QStringList& Lines() const { return FLogLines; }

private:
  bool WriteLogFile(const QString& line);

  QString FLogFileName;
  QStringList FLogLines;
  qint64 FLogFileSize = 0;        // bytes the log file holds when it is complete
  bool FLogRewriteNeeded = true;  // the file must be written whole on the next line
};
