#pragma once
#include "database/DatabaseVersion.h"
#include "libs/TRunLog.h"
#include "packages/TCommandOutcome.h"

#include <QString>
#include <QVector>
#include <utility>

// What a rehearsal on a copy of the database found: per package and database update, each
// pending command's outcome; packages after a failure are not reached.
struct TRehearsedDBUpdate {
  QString Name;
  QVector<TCommandOutcome> Commands;
};
struct TRehearsedPackage {
  int Number = 0;
  bool Reached = true;
  QVector<TRehearsedDBUpdate> DBUpdates;
};
struct TRehearsalReport {
  TMetadataVersion From, To;  // the copy's metadata version before and after
  QVector<TRehearsedPackage> Packages;
  bool Failed = false;
  QString Failure;  // the one-line summary of the failure
};

// The report as lines with their colours: applied green, failed red, not rehearsed maroon.
QVector<std::pair<QString, TLogColor>> RehearsalLines(const TRehearsalReport& report);
