#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One record of a run journal: when, which step, and its fields in the order written.
struct TJournalRecord {
  QDateTime Time;
  QString Step;
  QList<QPair<QString, QString>> Fields;
  QString Value(const QString& key) const;
};
using TJournalRecords = QList<TJournalRecord>;
using TJournalFields = QList<QPair<QString, QString>>;

// The journal of one run that changes the installation (an update, a backup/restore cycle), in
// the common folder's updates folder beside the run lock, so every workstation sees it. One
// line per step, "time<TAB>step<TAB>key=value...", appended and flushed to the disk before the
// step's effect can be seen. A run that ends writes its end and the journal becomes the last
// run's (the one before is dropped); a journal still under FileName belongs to a run that has
// not ended: running, or cut off. The run folder beside it keeps the files the run replaced in
// the common folder, so a rollback can put them back; it goes with the journal.
class TRunJournal {
public:
  static constexpr const char* FileName = "hvupdate.journal";
  static constexpr const char* LastFileName = "hvupdate.journal.last";
  static constexpr const char* RunFolderName = "hvupdate.run";
  static constexpr const char* LastRunFolderName = "hvupdate.run.last";

  // Starts the journal with its "start" record; raises when it cannot be written.
  TRunJournal(const QString& updatesFolder, const QList<QPair<QString, QString>>& startFields);
  ~TRunJournal();
  TRunJournal(const TRunJournal&) = delete;
  TRunJournal& operator=(const TRunJournal&) = delete;

  // Appends one record and flushes it to the disk; raises when it cannot.
  void Record(const QString& step, const QList<QPair<QString, QString>>& fields = {});
  // Copies a record of an earlier run (what it left done), marked as carried.
  void Carry(const TJournalRecord& record);
  // Whether a step that changes the installation was recorded (carried records, the version
  // report, the backup check and the rehearsal do not count).
  bool Changed() const { return FChanged; }
  // The "end" record, then the journal and its run folder become the last run's. A journal
  // that recorded no change is removed instead: the last run's stays the one to go back to.
  // KeepAsLast false: the journal is removed however the run ended (a backup/restore cycle
  // leaves nothing to resume or roll back, and the last update run's journal stays).
  void End(const QString& result, const QString& message = QString(), bool keepAsLast = true);
  bool Ended() const { return FEnded; }

  const QString& Path() const { return FPath; }
  // The folder for the files this run replaced; made on first use.
  QString RunFolder();
  // Where a file about to be replaced is kept: in the run folder, under its path below the
  // updates folder (KeptName, as the journal names it); empty when the file is not below it.
  QString KeptPathFor(const QString& target);
  static QString KeptName(const QString& updatesFolder, const QString& target);
  // Takes over the kept files of the last run (a run that did not succeed, resumed by this one).
  void TakeOverLastRunFolder();

  // Reads a journal; an unreadable or missing file gives no records, a broken line is skipped.
  static TJournalRecords Read(const QString& path);
  // Appends one record to the journal at Path (the last run's, after it ended).
  static void AppendRecord(const QString& path, const QString& step, const QList<QPair<QString, QString>>& fields);
  // Ends a journal that another (gone) process left: appends the end record and makes it the
  // last run's, with its run folder.
  static void EndLeftover(const QString& updatesFolder, const QString& result, const QString& message);
  // Removes a journal another (gone) process left, with its run folder.
  static void RemoveLeftover(const QString& updatesFolder);
  // One record as a line, and back (tabs, line ends and backslashes escaped).
  static QByteArray Line(const TJournalRecord& record);
  static bool ParseLine(const QByteArray& line, TJournalRecord& record);
  // The kill tests' seam: with HVUPDATE_CUT_OFF_AT=step#n in the environment, the process
  // kills itself (SIGKILL) right after the n-th record of that step is on the disk.
  static void CutOffIfAsked(const QString& step);

private:
  static void Append(const QString& path, const QByteArray& line);
  static void Rotate(const QString& updatesFolder);
  QString FUpdatesFolder;
  QString FPath;
  bool FEnded = false;
  bool FChanged = false;
};
