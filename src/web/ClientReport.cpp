// The client version report: tells the update server which state the installation reached.
#include "web/ClientReport.h"

#include "Messages.h"
#include "database/fb/TFbDatabase.h"
#include "libs/TVersionInfo.h"
#include "libs/TXMLConfig.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "web/ServerAddresses.h"

#include <QLocale>

namespace {

constexpr const char* kRegistrationQuery = "select REG_ID_1,REG_ID_2,LAST_UPDATE from user_registered";

// The date and time of the last update in the system's short date and short time formats.
QString ShortDateTime(const TFbValue& value) {
  // A null last-update column gives an empty date in the note, not an error.
  if (value.IsNull()) return QString();
  const QDateTime when = value.AsDateTime();
  const QLocale locale = QLocale::system();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), QLocale::ShortFormat);
}

// Runs Body; HideProgress follows however it ends.
template <class F>
void WithProgressHidden(TOperationHost& host, F body) {
  // The catch-all plus rethrow hides the progress on any exception, not only std::exception, and
  // keeps the original exception.
  try {
    body();
  } catch (...) {
    host.HideProgress();
    throw;
  }
  host.HideProgress();
}

}  // namespace

void ReportClientVersion(TOperationHost& host, TFbDatabase& ibDB, const QString& serverURL, int accountId,
                         const TInstalledVersion& installed) {
  const QString title = Format(Msg::ReportProgressFmt, {Msg::CompanyName});
  host.HideProgress();
  // Step 1 of 3 covers reading the registration; steps 2 and 3 follow at sending and at the
  // server's acceptance.
  host.ShowProgressAndLog(title, true, QString::fromUtf8(Msg::ReportReading), 1, 3);

  std::vector<TFbValue> row;
  try {
    ibDB.Open();
    row = ibDB.QueryRow(QString::fromLatin1(kRegistrationQuery));
  } catch (...) {
    // Close is tried after a failed open or query so the connection is not left open. A
    // std::exception from Close is dropped so the first error propagates, while any other kind
    // thrown by Close replaces it.
    try {
      ibDB.Close();
    } catch (const std::exception&) {
      // the read's own error is the one to report
    }
    throw;
  }
  ibDB.Close();
  // The query must yield REG_ID_1, REG_ID_2 and LAST_UPDATE; a shorter or empty row stops the
  // report before anything is sent.
  if (row.size() < 3) throw Exception(QString::fromUtf8(Msg::ReportNoRegistration));

  host.ShowProgress(title, true, QString::fromUtf8(Msg::ReportSending), 2, 3);
  // Everything after the database read runs with the progress hidden at the end. Errors from
  // building the report or address still propagate, and only errors from loading and checking the
  // answer are logged instead.
  WithProgressHidden(host, [&] {
    const TVersionInfo version = TVersionInfo::Own();
    TClientReport report;
    report.AccountId = accountId;
    report.MetadataVersion = Format(Msg::MetadataVersionFmt, {installed.MetadataMajor, installed.MetadataMinor});
    report.PackageNumber = Format("%d", {installed.PackageNumber});
    report.UpdaterVersion = Format(Msg::ReportVersionFmt, {version.Major(), version.Minor(), version.Release()});
    // row[0], row[1] and row[2] follow the column order of kRegistrationQuery.
    report.Note = Format(Msg::ReportNoteFmt, {row[0].AsString(), row[1].AsString(), ShortDateTime(row[2])});

    TXMLConfig answer;
    answer.SetPrompts(&host.Prompts());
    answer.SetFileName(ReportAddress(serverURL, report));
    try {
      // Loading the report address performs the request, and the server's XML answer is read into
      // answer.
      answer.Load(false);
      bool numeric = false;
      const int code =
          answer.ReadString(QStringLiteral("response"), QStringLiteral("code"), QString()).trimmed().toInt(&numeric);
      // The code is trimmed before conversion, so " 200 " passes. A non-numeric code such as "OK",
      // or any code other than 200, raises the server's description, which the catch below turns
      // into a red log line.
      if (!numeric || code != 200)
        throw Exception(
            Format(Msg::ReportDescriptionFmt,
                   {answer.ReadString(QStringLiteral("response"), QStringLiteral("description"), QString())}));
      host.ShowProgressAndLog(QString::fromUtf8(Msg::ReportSent), true, QString::fromUtf8(Msg::ReportDone), 3, 3);
    } catch (const std::exception& e) {
      host.WriteLog(Format(Msg::ReportErrorFmt, {ExceptionMessage(e)}), TLogColor::clRed);
    }
  });
}
