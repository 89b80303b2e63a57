// The verification of a fresh backup: restored into a scratch database beside the live one,
// the copy must hold the live database's version, package number and row counts.
#include "database/TDatabaseServices.h"

#include "Messages.h"
#include "database/BackupFiles.h"
#include "database/ConnectionTexts.h"
#include "database/DatabaseVersion.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbService.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "libs/Finally.h"
#include "libs/TScratchMark.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TBlockingCall.h"

#include <QElapsedTimer>
#include <exception>
#include <map>
#include <thread>

namespace {

// What the verification compares on each side.
struct TDatabaseCensus {
  TMetadataVersion Metadata;
  int PackageNumber = 0;
  std::map<QString, std::int64_t> Rows;  // user table name -> rows
};

QString QuotedName(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Everything read in one read-only snapshot, so the values belong together.
TDatabaseCensus TakeCensus(TFbDatabase& database) {
  constexpr int kDialect3 = 3;  // quoted table names, whatever the database's dialect
  TDatabaseCensus census;
  database.Open();
  TFbTransaction transaction(database, {QStringLiteral("read"), QStringLiteral("concurrency")});
  transaction.Start();
  {
    TFbStatement version(database, transaction);
    version.Prepare(QStringLiteral("select version_id,a_2 from user_registered"), kDialect3);
    version.Execute();
    if (version.Fetch()) {
      census.Metadata = ParseMetadataVersion(version.Field(0).AsString());
      census.PackageNumber = version.Field(1).IsNull() ? 0 : version.Field(1).AsInteger();
    }
  }
  QStringList tables;
  {
    TFbStatement list(database, transaction);
    list.Prepare(QStringLiteral("select rdb$relation_name from rdb$relations where rdb$system_flag = 0 and "
                                "rdb$view_blr is null order by rdb$relation_name"),
                 kDialect3);
    list.Execute();
    while (list.Fetch()) tables << list.Field(0).AsString().trimmed();
  }
  for (const QString& table : tables) {
    TFbStatement count(database, transaction);
    count.Prepare(QStringLiteral("select count(*) from ") + QuotedName(table), kDialect3);
    count.Execute();
    census.Rows[table] = count.Fetch() ? count.Field(0).AsInt64() : 0;
  }
  transaction.Commit();
  database.Close();
  return census;
}

QString VersionText(const TMetadataVersion& version) {
  return QStringLiteral("%1.%2").arg(version.Major).arg(version.Minor);
}

// What differs between the live database and its copy, one entry per difference; empty when
// they match.
QStringList Differences(const TDatabaseCensus& live, const TDatabaseCensus& copy) {
  QStringList found;
  if (live.Metadata != copy.Metadata)
    found << Format(Msg::VerifyMetadataDiffersFmt, {VersionText(live.Metadata), VersionText(copy.Metadata)});
  if (live.PackageNumber != copy.PackageNumber)
    found << Format(Msg::VerifyPackageDiffersFmt, {live.PackageNumber, copy.PackageNumber});
  for (const auto& [table, rows] : live.Rows) {
    const auto other = copy.Rows.find(table);
    if (other == copy.Rows.end())
      found << Format(Msg::VerifyTableMissingFmt, {table});
    else if (other->second != rows)
      found << Format(Msg::VerifyRowsDifferFmt, {table, QString::number(rows), QString::number(other->second)});
  }
  for (const auto& [table, rows] : copy.Rows)
    if (live.Rows.find(table) == live.Rows.end()) found << Format(Msg::VerifyTableExtraFmt, {table});
  return found;
}

std::int64_t TotalRows(const TDatabaseCensus& census) {
  std::int64_t total = 0;
  for (const auto& entry : census.Rows) total += entry.second;
  return total;
}

}  // namespace

void TDatabaseServices::VerifyBackup(const QString& backupFile) {
  QString path;  // the server-side database path
  TFbService service(FbServiceParamsFor(ibDB, path));
  const QString server = service.Params().ServerName;
  const QString backup = backupFile.isEmpty() ? DefaultBackupFileName(path) : backupFile;
  // A name of its own beside the live file: the server may write there, and it is never the live file.
  const QString tag = TScratchMark::NewTag();
  const QString scratch = ChangeServerFileExt(path, QStringLiteral(".verify-%1.fdb").arg(tag));

  TFbDatabase live, copy;
  ConfigureLikeLive(live, ibDB.DBName());
  ConfigureLikeLive(copy, server.isEmpty() ? scratch : server + QLatin1Char(':') + scratch);

  AsService([&] {
    FHost.WriteLog(Format(Msg::VerifyingBackupFmt, {backup, scratch}));
    FHost.Record(QStringLiteral("verify"), {{QStringLiteral("backup"), backup}, {QStringLiteral("scratch"), scratch}});
    const QString mark = TScratchMark::Mark(FScratchMarkFolder, server, scratch, QString());
    QElapsedTimer elapsed;
    elapsed.start();
    bool restored = false;
    TDatabaseCensus liveCensus, copyCensus;
    std::exception_ptr liveFailed;
    std::thread liveCounter;
    auto verify = [&] {
      // The live database is counted while the server restores: it holds still (shut down),
      // and the server does both at once. Attached here, so the client library is set up on
      // this thread; the counting thread touches nothing but its own attachment and census.
      try {
        live.Open();
      } catch (const std::exception& e) {
        throw Exception(Format(Msg::VerifyReadFailedFmt, {backup, ExceptionMessage(e)}));
      }
      liveCounter = std::thread([&] {
        try {
          liveCensus = TakeCensus(live);
        } catch (...) {
          liveFailed = std::current_exception();
        }
      });
      try {
        RestoreIntoScratch(service, backup, scratch, Msg::VerifyingBackup);
      } catch (const std::exception& e) {
        throw Exception(Format(Msg::VerifyRestoreFailedFmt, {backup, ExceptionMessage(e)}));
      }
      restored = true;
      TScratchMark::MarkRestored(mark);
      FHost.ShowProgress(QString::fromLatin1(Msg::VerifyingBackup));
      try {
        copyCensus = TakeCensus(copy);
        TBlockingCall::Run([&] { liveCounter.join(); });
        if (liveFailed) std::rethrow_exception(liveFailed);
      } catch (const std::exception& e) {
        throw Exception(Format(Msg::VerifyReadFailedFmt, {backup, ExceptionMessage(e)}));
      }
      const QStringList differences = Differences(liveCensus, copyCensus);
      if (!differences.isEmpty())
        throw Exception(Format(Msg::VerifyMismatchFmt, {backup, path, differences.join(QStringLiteral("; "))}));
      FHost.Record(QStringLiteral("verified"), {{QStringLiteral("tables"), QString::number(liveCensus.Rows.size())},
                                                {QStringLiteral("rows"), QString::number(TotalRows(liveCensus))}});
      FHost.WriteLog(Format(Msg::BackupVerifiedFmt,
                            {VersionText(liveCensus.Metadata), liveCensus.PackageNumber, int(liveCensus.Rows.size()),
                             QString::number(TotalRows(liveCensus)), int(elapsed.elapsed() / 1000)}),
                     TLogColor::clGreen);
    };
    // The scratch database goes in every case; a leftover one endangers nothing, so failing to
    // drop it is a red line of its own and not a reason to stop.
    Finally(verify, [&] {
      if (liveCounter.joinable()) TBlockingCall::Run([&] { liveCounter.join(); });
      FHost.HideProgress();
      try {
        live.Close();
      } catch (const std::exception&) {
        // Only a read-only snapshot was open on it; the server ends it with the attachment.
      }
      if (DropScratch(copy, server, scratch, restored)) TScratchMark::Release(mark);
    });
  });
}
