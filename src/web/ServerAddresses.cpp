/*
 * Builds the request URLs for the update server. Each joins a base address (given one trailing
 * slash) to a page name and a query from a message format. Values are percent-encoded with
 * URLEncode, except that LoginAddress keeps blanks at the ends of user and password through
 * EncodeEveryByte.
 */
#include "web/ServerAddresses.h"

#include "Messages.h"
#include "libs/Utilities.h"
#include "platform/Format.h"

namespace {

constexpr const char* kLoginPage = "authuser.aspx";
constexpr const char* kReportPage = "updateclientversion.aspx";

// URLEncode drops blanks and control characters at both ends; a password keeps them.
QString EncodeEveryByte(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Bytes at or below ' ' (space and controls) are trimmed from the ends. UTF-8 multibyte
  // sequences use bytes of 0x80 and up, so they are never split off.
  qsizetype begin = 0, end = bytes.size();
  while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ') --end;
  auto encodeEach = [](const QByteArray& part) {
    QString out;
    // "%%%.2x" gives '%' and two lowercase hex digits, so a leading space becomes "%20" and a tab
    // "%09".
    for (char c : part) out += Format("%%%.2x", {static_cast<int>(static_cast<unsigned char>(c))});
    return out;
  };
  // Only the middle part goes through URLEncode; the cut-off ends are encoded byte by byte. For "
  // a b " the result is "%20" + URLEncode("a b") + "%20".
  return encodeEach(bytes.left(begin)) + URLEncode(bytes.mid(begin, end - begin)) + encodeEach(bytes.mid(end));
}

}  // namespace

QString CheckAddress(const QString& checkURL, int edition) {
  // Edition 0 returns CheckURL unchanged; any other edition appends the query format filled with
  // an empty string and the edition.
  return edition == 0 ? checkURL : checkURL + Format(Msg::CheckQueryFmt, {QString(), edition});
}

QString LoginAddress(const QString& serverURL, const QString& user, const QString& password) {
  // AppendCharIfMissing gives exactly one '/' before the page whether ServerURL ends with one or
  // not.
  return AppendCharIfMissing(serverURL, QLatin1Char('/')) + QLatin1String(kLoginPage) +
         Format(Msg::LoginQueryFmt, {EncodeEveryByte(user), EncodeEveryByte(password)});
}

QString ReportAddress(const QString& serverURL, const TClientReport& report) {
  // AccountId is an integer and is inserted as it stands; every text value is URL-encoded. The
  // empty string fills one slot of the format.
  return Format(Msg::ReportAddressFmt, {AppendCharIfMissing(serverURL, QLatin1Char('/')), kReportPage, report.AccountId,
                                        URLEncode(report.MetadataVersion), QString(), URLEncode(report.PackageNumber),
                                        URLEncode(report.UpdaterVersion), URLEncode(report.Note)});
}

QString DownloadPageAddress(const QString& exeFileName) {
  return QString::fromUtf8(Msg::DownloadPageBase) + QString::fromUtf8(Msg::DownloadPagePath) + exeFileName;
}
