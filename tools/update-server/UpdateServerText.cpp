/*
 * Holds the lookups of TRecordedRequest and the text routines of the test server: decoding and
 * splitting query strings, and building the XML and HTML bodies it sends. Incoming queries pass
 * through ParseQuery, which runs UrlDecode on each name and value. The XML answers share
 * TAnswerWriter, which opens the declaration and the top element at construction and closes
 * everything in Finish. Each answer routine leaves out an element whose optional is empty.
 */
#include "UpdateServerText.h"

#include <QXmlStreamWriter>

// A linear scan that returns the first match, so with a repeated header only the earliest value is
// seen.
QByteArray TRecordedRequest::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// A name sent without "=" counts as present, so "?id" is told apart from no id, although Param
// gives empty for both.
bool TRecordedRequest::HasParam(const QByteArray& name) const {
  for (const auto& p : Params)
    if (p.first == name) return true;
  return false;
}

QByteArray TRecordedRequest::Param(const QByteArray& name) const {
  for (const auto& p : Params)
    if (p.first == name) return p.second;
  return {};
}

namespace UpdateServerText {

namespace {

// Returns -1 for anything but a hex digit, which makes UrlDecode keep the "%" literally.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one document: the declaration, then the top element holding the given keys.
class TAnswerWriter {
public:
  explicit TAnswerWriter(const QString& top) : FXml(&FText) {
    FXml.setAutoFormatting(true);
    FXml.setAutoFormattingIndent(2);
    FXml.writeStartDocument();
    FXml.writeStartElement(top);
  }
  void Section(const QString& name) { FXml.writeStartElement(name); }
  void EndSection() { FXml.writeEndElement(); }
  void Key(const QString& name, const std::optional<QString>& value) {
    if (value) FXml.writeTextElement(name, *value);
  }
  // writeEndDocument closes every element still open, the top one included, so callers never close
  // it themselves.
  QByteArray Finish() {
    FXml.writeEndDocument();
    return FText;
  }

private:
  // Must stay declared before FXml: members are built in declaration order, and FXml is handed
  // FText's address at construction.
  QByteArray FText;
  QXmlStreamWriter FXml;
};

}  // namespace

// The "+" test comes first, so "%2B" still yields "+" and not a blank; for example "a%2Bb+c"
// becomes "a+b c", and a trailing "%4" stays as "%4".
QByteArray UrlDecode(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // For "%41": 4 * 16 + 1 = 65, the byte "A"; the two digits are then skipped.
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

QList<QPair<QByteArray, QByteArray>> ParseQuery(const QByteArray& rawQuery) {
  QList<QPair<QByteArray, QByteArray>> params;
  // Names and values are decoded only after splitting, so "%26" or "%3D" inside a value cannot
  // break it apart; an empty query yields one empty part, dropped below.
  for (const QByteArray& part : rawQuery.split('&')) {
    const qsizetype eq = part.indexOf('=');
    const QByteArray name = UrlDecode(eq < 0 ? part : part.left(eq));
    if (name.isEmpty()) continue;
    params.append({name, eq < 0 ? QByteArray() : UrlDecode(part.mid(eq + 1))});
  }
  return params;
}

// The language element sits beside the version section, not inside it.
QByteArray CheckAnswerXml(const TCheckAnswer& answer) {
  TAnswerWriter w("configuration");
  w.Key("language", answer.Language);
  w.Section("version");
  w.Key("exever", answer.ExeVer);
  w.Key("reset", answer.Reset);
  w.Key("current_ver3", answer.CurrentVer3);
  w.Key("metadata_ver3", answer.MetadataVer3);
  w.Key("message", answer.Message);
  w.EndSection();
  return w.Finish();
}

QByteArray LoginAnswerXml(const std::optional<QString>& level, const std::optional<QString>& userId) {
  TAnswerWriter w("configuration");
  w.Key("level", level);
  w.Key("user", userId);
  return w.Finish();
}

QByteArray ReportAnswerXml(const TReportAnswer& answer) {
  TAnswerWriter w("response");
  w.Key("code", answer.Code);
  w.Key("description", answer.Description);
  return w.Finish();
}

// Ends in the middle of a closing tag, with the version and configuration elements left open.
QByteArray MalformedXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<configuration>\n"
         "  <language>1033</language>\n"
         "  <version>\n"
         "    <exever>7.7</exev";
}

// A status not listed gets the reason "Error", so 418 gives the title "418 - Error".
QByteArray ErrorPage(int status) {
  QByteArray reason;
  switch (status) {
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 500: reason = "Internal Server Error"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    default: reason = "Error"; break;
  }
  const QByteArray title = QByteArray::number(status) + " - " + reason;
  return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head>\n<body><h1>" + title +
         "</h1></body></html>\n";
}

}  // namespace UpdateServerText
