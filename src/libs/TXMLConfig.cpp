/*
 * Keeps an XML settings document as text in FXML. LoadFrom reads a file or an http(s) URL, decodes
 * it to UTF-8, parses it with pugixml without resolving escapes and stores the normalised text.
 * Each read parses FXML again, walks the section's parts to the key element and unescapes its
 * text; typed reads apply their own number and boolean rules and raise on bad text. Writing works
 * on FDocument: BeginWrite (empty) or BeginRewrite (from FXML), then the Write, Replace and Remove
 * calls, then EndWrite back into FXML or SaveTo a file. Without an open document these calls do
 * nothing.
 */
#include "libs/TXMLConfig.h"

#include "Messages.h"
#include "libs/THttpClient.h"
#include "libs/TPrompts.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>

namespace {

bool IsUrl(const QString& source) {
  // Scheme checked without regard to case after trimming; anything else is taken as a local path.
  const QString s = source.trimmed();
  return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Documents are parsed without resolving references: values stay in their escaped form in
// memory and are unescaped only when read. So a value may hold any character, U+0000 included
// (a scrambled password holds it for "Ö"), which a parsed C string could not.
constexpr unsigned RawParse = (pugi::parse_default | pugi::parse_declaration) & ~pugi::parse_escapes;

// The escaped form of a value. Control characters, line breaks and U+0000 become character
// references, so that the only raw line ends of a written document are those between elements.
std::string EscapeText(const QByteArray& utf8) {
  std::string out;
  for (const char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      // Quotes are left raw: this text only goes into element content, and attribute quotes are
      // handled by QuoteAttributes.
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // Example: "a<b" then a line feed becomes "a&lt;b&#10;"; a tab and bytes from 0x80 up,
        // parts of UTF-8 sequences, pass unchanged.
        if (c < 0x20 && c != '\t')
          out += "&#" + std::to_string(c) + ";";
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

// Attribute values of a loaded document are kept escaped; only a double quote (legal raw
// between single quotes) must be escaped again, since the writer quotes with double quotes.
void QuoteAttributes(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string value = a.value();
    // The search resumes at the replacement, which holds no quote, so each quote is replaced once:
    // say "hi" becomes say &quot;hi&quot;.
    for (size_t at = value.find('"'); at != std::string::npos; at = value.find('"', at)) value.replace(at, 1, "&quot;");
    a.set_value(value.c_str());
  }
  // Recurses over every descendant element.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) QuoteAttributes(child);
}

// Resolves the five predefined entities and character references (any code point, 0 included);
// anything else stays as it stands.
QString Unescape(const char* raw) {
  QString out;
  const char* run = raw;
  // run marks the start of raw text not yet copied; p scans ahead for the next reference.
  const char* p = raw;
  while (*p) {
    const char* semi = *p == '&' ? std::strchr(p, ';') : nullptr;
    // A '&' with no ';' or with one more than 12 bytes away is copied raw.
    if (!semi || semi - p > 12) {
      ++p;
      continue;
    }
    const std::string_view name(p + 1, static_cast<size_t>(semi - p - 1));
    static const std::pair<std::string_view, char32_t> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    char32_t c = 0;
    bool ok = false;
    for (const auto& [n, v] : named)
      if (name == n) c = v, ok = true;
    // Only a lowercase 'x' marks hex, as XML writes it; "&#X41;" fails from_chars on the 'X' and
    // stays raw.
    if (!ok && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long v = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
      // The digits must be non-empty, wholly consumed and at most 0x10FFFF: "&#65;" and "&#x41;"
      // give 'A', "&#0;" gives U+0000, "&#12a;" stays raw.
      ok = !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() && v <= 0x10FFFF;
      c = static_cast<char32_t>(v);
    }
    if (!ok) {
      ++p;
      continue;
    }
    // Copies the raw text before the reference, appends the character and continues after the ';'.
    out += QString::fromUtf8(run, p - run);
    out += QString::fromUcs4(&c, 1);
    p = run = semi + 1;
  }
  // The raw tail after the last reference.
  out += QString::fromUtf8(run, p - run);
  return out;
}

// The text content of an element (its text and CDATA children); null when it has none.
QVariant ElementText(pugi::xml_node element) {
  QString text;
  bool any = false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata)
      text += Unescape(child.value());
    else if (child.type() == pugi::node_cdata)
      text += QString::fromUtf8(child.value());
    else
      continue;
    any = true;
  }
  // An element with empty text, such as <Key></Key>, reads as null, so the typed readers return
  // their default.
  if (!any || text.isEmpty()) return QVariant();
  return text;
}

// The document's text as UTF-8, decoded by its byte order mark or the encoding its declaration
// names: UTF-8 (also the default), UTF-16, Windows-1252, ISO-8859-1, US-ASCII. UTF-16 without
// a mark is known by its first two characters "<?", as XML's own detection does.
QByteArray DocumentUtf8(const QByteArray& data) {
  // A UTF-8 byte order mark is dropped; the rest is already UTF-8.
  if (data.startsWith("\xEF\xBB\xBF")) return data.mid(3);
  const auto utf16 = [&](bool little, qsizetype skip) {
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return QString(decoder.decode(data.mid(skip))).toUtf8();
  };
  if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) return utf16(data.startsWith("\xFF\xFE"), 2);
  // Without a mark, "<?" as UTF-16 bytes gives the byte order: '<' then 0 is little-endian.
  if (data.startsWith(QByteArrayLiteral("<\0?\0"))) return utf16(true, 0);
  if (data.startsWith(QByteArrayLiteral("\0<\0?"))) return utf16(false, 0);
  static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml\s[^>]*?encoding\s*=\s*["']([^"']*)["'])"));
  // The declaration is searched only in the first 256 bytes, read as Latin-1 for the match.
  const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(data.left(256)));
  // No declaration, or one without an encoding, means UTF-8.
  const QString encoding = m.hasMatch() ? m.captured(1).trimmed().toLower() : QStringLiteral("utf-8");
  const auto is = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return encoding == QLatin1String(n); });
  };
  // UTF-8 and ASCII are returned unchanged, without validation.
  if (is({"utf-8", "utf8", "us-ascii", "ascii"})) return data;
  if (is({"windows-1252", "cp1252", "x-cp1252"})) return Windows1252ToText(data).toUtf8();
  if (is({"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1"}))
    return QString::fromLatin1(data).toUtf8();
  // Any other name raises with the name as the declaration spells it.
  throw Exception(Format(Msg::XmlUnknownEncodingFmt, {m.captured(1)}));
}

QString ParseErrorText(const QByteArray& data, const pugi::xml_parse_result& result) {
  const qsizetype offset = std::clamp<qsizetype>(static_cast<qsizetype>(result.offset), 0, data.size());
  const QByteArray before = data.left(offset);
  const int line = static_cast<int>(before.count('\n')) + 1;
  const int column = static_cast<int>(offset - (before.lastIndexOf('\n') + 1)) + 1;
  return Format(Msg::XmlParseErrorFmt, {QString::fromUtf8(result.description()), line, column});
}

[[noreturn]] void ConversionError(const char* templ, const QString& text) { throw Exception(Format(templ, {text})); }

}  // namespace

TXMLConfig::TXMLConfig() = default;

TXMLConfig::TXMLConfig(const QString& fileName) : FFileName(fileName) {}

TXMLConfig::~TXMLConfig() = default;

QStringList TXMLConfig::XMLLines() const {
  // No document gives no lines.
  if (FXML.isEmpty()) return {};
  QString text = FXML;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  // DocumentText ends with a line break, whose empty last part is dropped.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// --- loading

QByteArray TXMLConfig::LoadBytes(const QString& source) const {
  // URLs go through THttpClient, which handles its own failures.
  if (IsUrl(source)) return THttpClient().Get(source.trimmed());
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(file.errorString());
  const QByteArray data = file.readAll();
  // A read error during readAll raises rather than returning partial data.
  if (file.error() != QFileDevice::NoError) throw Exception(file.errorString());
  return data;
}

bool TXMLConfig::LoadFrom(const QString& source, bool showErrors) {
  if (source.trimmed().isEmpty()) {
    if (showErrors) ShowError(QString::fromUtf8(Msg::XmlNoSource));
    return false;
  }
  QString failure;
  try {
    const QByteArray data = DocumentUtf8(LoadBytes(source));
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(data.constData(), static_cast<size_t>(data.size()), RawParse, pugi::encoding_utf8);
    if (!result) throw Exception(ParseErrorText(data, result));
    // FXML is replaced only after a successful parse; a failure keeps the previous document.
    FXML = DocumentText(document);
    return true;
  } catch (const std::exception& e) {
    // Any failure, including an unknown encoding or a parse error, is wrapped with the source
    // name.
    failure = Format(Msg::XmlReadErrorFmt, {source, ExceptionMessage(e)});
  }
  // With showErrors false the caller gets the message as an exception instead of a dialog.
  if (!showErrors) throw Exception(failure);
  ShowError(failure);
  return false;
}

// --- reading

QStringList TXMLConfig::SectionParts(const QString& section) const {
  QString text = section;
  text.replace(FDelimiter, QLatin1Char(' '));
  // Both the delimiter and spaces split: with '/' as delimiter, "A/B//C" gives A, B, C; empty
  // parts are skipped.
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QVariant TXMLConfig::ReadValue(const QString& section, const QString& key) const {
  if (FXML.isEmpty()) return QVariant();
  // The whole text is parsed again on every read; text that fails to parse reads as missing.
  const QByteArray data = FXML.toUtf8();
  pugi::xml_document document;
  if (!document.load_buffer(data.constData(), static_cast<size_t>(data.size()), RawParse, pugi::encoding_utf8))
    return QVariant();
  pugi::xml_node current = document;
  for (const QString& part : SectionParts(section)) {
    // Takes the first child of that name at each level.
    current = current.child(part.toUtf8().constData());
    if (!current) return QVariant();  // a missing section holds no keys
  }
  const pugi::xml_node element = current.child(key.toUtf8().constData());
  return element ? ElementText(element) : QVariant();
}

QString TXMLConfig::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const QVariant value = ReadValue(section, key);
  // Present text, even blanks, is returned as it stands.
  return value.isNull() ? defaultValue : value.toString();
}

int TXMLConfig::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  const QVariant value = ReadValue(section, key);
  if (value.isNull()) return defaultValue;
  const QString text = value.toString();
  // Decimal, or hexadecimal with "$" or "0x"; leading blanks and a sign allowed.
  QString s = text;
  while (!s.isEmpty() && s.front().isSpace()) s.remove(0, 1);
  bool negative = false;
  if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
    negative = s.front() == QLatin1Char('-');
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  bool ok = !s.isEmpty();
  for (QChar c : s)
    ok = ok && (base == 16 ? isxdigit(c.unicode()) && c.unicode() < 128 : c.isDigit() && c.unicode() < 128);
  const qlonglong magnitude = ok ? s.toLongLong(&ok, base) : 0;
  const qlonglong number = negative ? -magnitude : magnitude;
  // Overflow in toLongLong clears ok; the int range check catches the rest, so "2147483648"
  // raises.
  if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
    ConversionError(Msg::InvalidIntegerFmt, text);
  return static_cast<int>(number);
}

bool TXMLConfig::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  const QVariant value = ReadValue(section, key);
  if (value.isNull()) return defaultValue;
  const QString text = value.toString();
  // "TRUE" and "FALSE" in any case; otherwise a C-locale number: "0" is false, "2.5" is true,
  // "yes" raises.
  if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double number = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) ConversionError(Msg::InvalidBooleanFmt, text);
  return number != 0;
}

double TXMLConfig::ReadFloat(const QString& section, const QString& key, double defaultValue,
                             QChar decimalSeparator) const {
  const QVariant value = ReadValue(section, key);
  if (value.isNull()) return defaultValue;
  const QString text = value.toString();
  QString s = text.trimmed();
  bool ok = true;
  if (decimalSeparator != QLatin1Char('.')) {
    // With another separator a dot is refused: with ',' "1,5" gives 1.5 but "1.5" raises.
    ok = !s.contains(QLatin1Char('.'));
    s.replace(decimalSeparator, QLatin1Char('.'));
  }
  const double number = ok ? QLocale::c().toDouble(s, &ok) : 0;
  if (!ok) ConversionError(Msg::InvalidFloatFmt, text);
  return number;
}

// --- writing

void TXMLConfig::BeginWrite() {
  // Any open document is discarded.
  FDocument = std::make_unique<pugi::xml_document>();
  pugi::xml_node declaration = FDocument->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
}

void TXMLConfig::BeginRewrite() {
  const QByteArray data = FXML.toUtf8();
  auto document = std::make_unique<pugi::xml_document>();
  // Empty or unparsable text starts a fresh document, so its earlier content is not kept.
  if (!FXML.isEmpty() &&
      document->load_buffer(data.constData(), static_cast<size_t>(data.size()), RawParse, pugi::encoding_utf8)) {
    FDocument = std::move(document);
    return;
  }
  BeginWrite();
}

void TXMLConfig::ReplaceString(const QString& section, const QString& key, const QString& value) {
  if (!FDocument) return;
  pugi::xml_node current = *FDocument;
  for (const QString& part : SectionParts(section)) {
    current = current.child(part.toUtf8().constData());
    // Does not create sections; a missing section or key falls back to WriteString, which creates
    // them.
    if (!current) break;
  }
  pugi::xml_node element = current ? current.child(key.toUtf8().constData()) : pugi::xml_node();
  if (!element) {
    WriteString(section, key, value);
    return;
  }
  while (element.first_child()) element.remove_child(element.first_child());
  element.text().set(EscapeText(value.toUtf8()).c_str());
}

void TXMLConfig::RemoveKey(const QString& section, const QString& key) {
  if (!FDocument) return;
  pugi::xml_node current = *FDocument;
  for (const QString& part : SectionParts(section)) {
    current = current.child(part.toUtf8().constData());
    if (!current) return;
  }
  const QByteArray name = key.toUtf8();
  while (pugi::xml_node element = current.child(name.constData())) current.remove_child(element);
}

pugi::xml_node TXMLConfig::WriteDocument() {
  // A null node when nothing is open; passed to WriteString it means the document root.
  return FDocument ? static_cast<pugi::xml_node>(*FDocument) : pugi::xml_node();
}

void TXMLConfig::WriteString(const QString& section, const QString& key, pugi::xml_node startNode,
                             const QString& value) {
  if (!FDocument) return;
  pugi::xml_node current = startNode ? startNode : static_cast<pugi::xml_node>(*FDocument);
  for (const QString& part : SectionParts(section)) {
    const QByteArray name = part.toUtf8();
    pugi::xml_node child = current.child(name.constData());
    // Existing sections are reused (first match) and missing ones created.
    current = child ? child : current.append_child(name.constData());
  }
  // The key is always appended, so writing a key twice gives two elements and reads return the
  // first.
  pugi::xml_node element = current.append_child(key.toUtf8().constData());
  element.text().set(EscapeText(value.toUtf8()).c_str());
}

void TXMLConfig::WriteInteger(const QString& section, const QString& key, pugi::xml_node startNode, int value) {
  WriteString(section, key, startNode, QString::number(value));
}

void TXMLConfig::WriteBool(const QString& section, const QString& key, pugi::xml_node startNode, bool value) {
  WriteString(section, key, startNode, BoolText(value));
}

void TXMLConfig::WriteFloat(const QString& section, const QString& key, pugi::xml_node startNode, double value) {
  WriteString(section, key, startNode, FloatText(value));
}

QString TXMLConfig::BoolText(bool value) { return QLatin1String(value ? "TRUE" : "FALSE"); }

QString TXMLConfig::FloatText(double value) {
  // General format, 18 significant digits, always "." (to_chars ignores the locale).
  char buffer[64];
  // 18 significant digits in the shortest general form: 1.0 gives "1", 0.1 gives
  // "0.100000000000000006".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 18);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString TXMLConfig::DocumentText(const pugi::xml_document& document) {
  // Works on a copy, so the caller's document keeps its own declaration.
  pugi::xml_document copy;
  copy.reset(document);
  // Always the same declaration: the text is UTF-8 whatever the source was.
  while (pugi::xml_node old = copy.find_child([](pugi::xml_node n) { return n.type() == pugi::node_declaration; }))
    copy.remove_child(old);
  pugi::xml_node declaration = copy.prepend_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  QuoteAttributes(copy);
  std::ostringstream out;
  // No escaping on save, since values in the tree are already escaped; QuoteAttributes made
  // attribute values fit double quotes.
  copy.save(out, "  ", pugi::format_indent | pugi::format_no_escapes, pugi::encoding_utf8);
  QString text = QString::fromUtf8(out.str());
  // Line ends are written as CR LF; XMLLines turns them back.
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text;
}

bool TXMLConfig::SaveTo(const QString& target, bool raiseErrors) {
  if (!FDocument) return false;
  try {
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, keeping an existing file's permissions.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) throw Exception(Format(Msg::XmlSaveErrorFmt, {target, file.errorString()}));
    // Permissions are restricted before any data is written.
    if (FOwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      throw Exception(Format(Msg::XmlSaveErrorFmt, {target, file.errorString()}));
    const QByteArray data = DocumentText(*FDocument).toUtf8();
    if (file.write(data) != data.size() || !file.commit())
      throw Exception(Format(Msg::XmlSaveErrorFmt, {target, file.errorString()}));
    // The file name changes only after a successful commit; FDocument stays open for further
    // writes.
    FFileName = target;
    return true;
  } catch (const std::exception&) {
    if (raiseErrors) throw;
    // With raiseErrors false every failure just gives false.
    return false;
  }
}

void TXMLConfig::EndWrite() {
  if (!FDocument) return;
  FXML = DocumentText(*FDocument);
  // Later writes do nothing until BeginWrite or BeginRewrite.
  FDocument.reset();
}

// --- messages

void TXMLConfig::ShowError(const QString& text) const {
  // Without prompts the error goes to the Qt warning log.
  if (FPrompts)
    FPrompts->MessageDlg(text, TMsgDlgType::mtError, mbOK, mbOK, QString::fromUtf8(Msg::ErrorCaption));
  else
    qWarning().noquote() << text;
}
