#pragma once
#include <QString>

// The addresses of the update server's requests.

// The check document's address: CheckURL, followed by "?id=<edition>" unless the edition is 0.
QString CheckAddress(const QString& checkURL, int edition);

// The login page with the user name and password percent-encoded, every byte kept
// (blanks at either end included), so that "&", "=", "+" and blanks arrive as typed.
QString LoginAddress(const QString& serverURL, const QString& user, const QString& password);

// The values of a client version report, before encoding.
struct TClientReport {
  int AccountId = 0;
  QString MetadataVersion;  // "7.10"
  QString PackageNumber;    // "145"
  QString UpdaterVersion;   // "7.7.0"
  QString Note;             // "<id 1>; <id 2>; Last update: <date and time>"
};
// The version report's address; every value but the account is percent-encoded.
QString ReportAddress(const QString& serverURL, const TClientReport& report);

// The download page of a newer Updater for the executable named ExeFileName.
QString DownloadPageAddress(const QString& exeFileName);
