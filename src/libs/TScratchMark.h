#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// A scratch database (and the backup made for it) that a backup check or a rehearsal creates
// beside the live database, marked in the common folder's updates folder while it exists: a
// start after that process was cut off removes what it left (a few hundred MB each). The mark
// is a small journal, "hvupdate.scratch-<tag>", with the host, process and files, and a second
// record once the restore is done; it goes when the files are gone or kept on purpose.
class TScratchMark {
public:
  static constexpr const char* Prefix = "hvupdate.scratch-";

  // What a mark says.
  struct TLeft {
    QString Path;      // the mark itself
    QString Server;    // as the services reach it; empty for a local path
    QString Database;  // server-side path of the scratch database
    QString Backup;    // server-side path of its backup file; empty when it is the run's own
    QString Host;
    qint64 Pid = 0;
    QDateTime Started;
    bool Restored = false;  // the restore ended: the database is whole and can be dropped
  };

  // The random part of a scratch file's name, ".verify-<tag>.fdb" and the like: the only names
  // a start after a cut-off process removes.
  static QString NewTag();
  // Writes the mark and flushes it; raises when it cannot. An empty folder marks nothing.
  static QString Mark(const QString& updatesFolder, const QString& server, const QString& database,
                      const QString& backup);
  // Notes that the restore into the scratch database ended.
  static void MarkRestored(const QString& markPath);
  // Removes the mark (its files are gone, or kept on purpose); never raises.
  static void Release(const QString& markPath) noexcept;
  // The marks of this computer whose process is gone: what cut-off checks and rehearsals left.
  static QList<TLeft> LeftBehind(const QString& updatesFolder);
};
