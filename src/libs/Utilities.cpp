/*
 * Small text and network helpers: trailing path characters, substring tests, percent-encoding for
 * the help site's search address, and the machine's IPv4 addresses as text.
 */
#include "libs/Utilities.h"

#include "Messages.h"
#include "platform/Format.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

QString AppendCharIfMissing(const QString& text, QChar ch) {
  // An empty text always gets Ch, so AppendCharIfMissing("", '/') gives "/".
  if (!text.isEmpty() && text.back() == ch) return text;
  return text + ch;
}

QString IncludeTrailingSeparator(const QString& text) {
  if (text.isEmpty()) return text;
  // The separator comes from the text itself: any '/' picks '/', otherwise '\\'. So "a/b" becomes
  // "a/b/" and "C:\\dir" becomes "C:\\dir\\".
  return AppendCharIfMissing(text, text.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
}

// The argument order is reversed from QString::contains: Text is searched for SubText, with case
// counting.
bool HasSubString(const QString& subText, const QString& text) { return text.contains(subText, Qt::CaseSensitive); }

QString URLEncode(const QByteArray& text) {
  // Trim blanks and control characters at both ends, stop at the first NUL.
  qsizetype begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  QString out;
  for (qsizetype i = begin; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes after a NUL are dropped even when they are not blank.
    if (c == 0) break;
    const bool keep =
        c == '*' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Every other byte, digits included, becomes '%' and two hex digits. A blank inside "a b"
    // gives "a%20b".
    out += keep ? QString(QChar(c)) : Format("%%%.2x", {static_cast<int>(c)});
  }
  return out;
}

QString URLEncode(const QString& text) { return URLEncode(text.toUtf8()); }

QString HelpSearchURL(const QString& topic) {
  // The topic is encoded before it is formatted into the search path.
  return QString::fromUtf8(Msg::HelpSiteBase) + Format(Msg::HelpSearchPathFmt, {URLEncode(topic)});
}

QString GetLocalIPAddresses() {
  char host[256] = {};
  // One byte is held back so the name stays NUL-terminated even when truncated.
  if (gethostname(host, sizeof host - 1) != 0) return QString();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // Only IPv4 stream addresses are requested. Failure at either step gives an empty text, not an
  // error.
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return QString();
  QStringList addresses;
  for (addrinfo* a = list; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    // Entries that inet_ntop cannot convert are skipped. The rest are joined with commas and no
    // blanks.
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) addresses << QString::fromLatin1(text);
  }
  freeaddrinfo(list);
  return addresses.join(QLatin1Char(','));
}
