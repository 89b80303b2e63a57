#pragma once
#include <QDateTime>
#include <QString>

// Names and estimates of the database backup and restore. Database paths are paths on the
// database server ("C:\GDBMED\medical.gdb", "/srv/db/medical.fdb"): both separators count.

// The part of Path after its last "\" or "/".
QString ServerFileName(const QString& path);
// Path with its extension (from the last "." of the file name part) replaced by Extension;
// Extension is appended when the file name has none.
QString ChangeServerFileExt(const QString& path, const QString& extension);

// The backup file proposed for a database: its extension replaced by ".fbk".
QString DefaultBackupFileName(const QString& databasePath);
// The plain copy of the database file kept before a backup: ".original".
QString OriginalCopyFileName(const QString& databasePath);
// The database file moved aside before a restore: ".copy".
QString MovedAsideFileName(const QString& databasePath);
// The dated copy of the backup file: the database path without extension, a blank, the time
// as yyyymmdd-hhnn, ".fbk".
QString DatedBackupFileName(const QString& databasePath, const QDateTime& time);

// Progress of a backup from the file sizes (-1: not readable here): the backup file's share
// of the database file in percent, plus one; 1 when the database size is unknown or 0.
int BackupEstimate(qint64 databaseSize, qint64 backupSize);
// Progress of a restore: the database file's share of the backup file in percent, at most
// 90; 0 when the backup size is unknown or 0.
int RestoreEstimate(qint64 databaseSize, qint64 backupSize);

// "...complete in %d h. %d min %d sec." filled with the whole seconds elapsed.
QString ElapsedText(const char* templ, qint64 seconds);
