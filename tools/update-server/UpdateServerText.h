#pragma once
#include "UpdateServerTypes.h"

#include <QByteArray>

// The texts the test update server reads and writes: query strings decoded as an ASP.NET
// page decodes them, and the XML answers in the form the Updater reads (declaration,
// UTF-8, nested elements, no attributes).
namespace UpdateServerText {

// "%41" becomes "A", "+" a blank; a "%" not followed by two hex digits stays as it is.
QByteArray UrlDecode(const QByteArray& text);

// Splits at "&", then at the first "=" of each part; order and repeated names are kept,
// parts without a name are dropped.
QList<QPair<QByteArray, QByteArray>> ParseQuery(const QByteArray& rawQuery);

QByteArray CheckAnswerXml(const TCheckAnswer& answer);
QByteArray LoginAnswerXml(const std::optional<QString>& level, const std::optional<QString>& userId);
QByteArray ReportAnswerXml(const TReportAnswer& answer);
// A document cut off inside an element: no XML parser accepts it.
QByteArray MalformedXml();
QByteArray ErrorPage(int status);

}  // namespace UpdateServerText
