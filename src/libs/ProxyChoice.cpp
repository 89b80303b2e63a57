/*
 * ChooseProxy takes the proxy text from the setting or, failing that, from the environment, and
 * ParseProxyAddress turns it into a TProxyAddress through QUrl. TProxyChoice::Proxy then turns
 * that choice into a QNetworkProxy. FindPassword locates a written password, so an address can be
 * shown, stored or named in an error without it. NoProxyMatches decides which hosts skip an
 * environment proxy.
 */
#include "libs/ProxyChoice.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUrl>

namespace {

// Used for every scheme, http included, when the address names no port.
constexpr int kDefaultProxyPort = 1080;  // curl's

// The first of Names that is set and not empty, with the name it came from.
QString FirstSet(const QProcessEnvironment& environment, std::initializer_list<const char*> names, QString& source) {
  // Names are tried in the order given, so an earlier name wins over a later one; Source is left
  // untouched when none is set.
  for (const char* name : names) {
    const QString value = environment.value(QString::fromLatin1(name)).trimmed();
    if (!value.isEmpty()) {
      source = Format(Msg::ProxySourceEnvironmentFmt, {name});
      return value;
    }
  }
  return {};
}

// Where the password of an address lies: from the colon after the user name to the "@"
// before the host; false when the address holds none.
bool FindPassword(const QString& text, qsizetype& colon, qsizetype& at) {
  const qsizetype sep = text.indexOf(QLatin1String("://"));
  const qsizetype start = sep < 0 ? 0 : sep + 3;
  at = text.lastIndexOf(QLatin1Char('@'));
  colon = text.indexOf(QLatin1Char(':'), start);
  return at >= start && colon >= 0 && colon < at;
}

}  // namespace

QString TProxyAddress::Display() const {
  QString text = Scheme + QLatin1String("://");
  // The user name is percent-encoded so an "@" or ":" in it cannot read as a separator; the
  // password is never added.
  if (!User.isEmpty()) text += QString::fromUtf8(QUrl::toPercentEncoding(User)) + QLatin1Char('@');
  // An IPv6 host is bracketed so its colons stay apart from the port's.
  text += Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
  return text + QLatin1Char(':') + QString::number(Port);
}

QNetworkProxy TProxyChoice::Proxy() const {
  if (Direct) return QNetworkProxy(QNetworkProxy::NoProxy);
  // Every scheme but http, that is socks5 and socks5h, becomes a SOCKS5 proxy.
  const auto type = Address.Scheme == QLatin1String("http") ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy;
  QNetworkProxy proxy(type, Address.Host, quint16(Address.Port), Address.User, Address.Password);
  // Unlike socks5h, plain socks5 sends the proxy an address rather than a host name.
  if (type == QNetworkProxy::Socks5Proxy && Address.Scheme == QLatin1String("socks5"))
    proxy.setCapabilities(proxy.capabilities() & ~QNetworkProxy::HostNameLookupCapability);  // names resolved here
  return proxy;
}

QString ProxyAddressWithoutPassword(const QString& text) {
  qsizetype colon = 0, at = 0;
  return FindPassword(text, colon, at) ? text.left(colon) + text.mid(at) : text;
}

QString ProxyAddressPassword(const QString& text) {
  qsizetype colon = 0, at = 0;
  return FindPassword(text, colon, at) ? QUrl::fromPercentEncoding(text.mid(colon + 1, at - colon - 1).toUtf8())
                                       : QString();
}

TProxyAddress ParseProxyAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  // Taken before parsing so that no error message carries the password.
  const QString shown = ProxyAddressWithoutPassword(trimmed);
  QString withScheme = trimmed.contains(QLatin1String("://")) ? trimmed : QLatin1String("http://") + trimmed;
  // StrictMode makes QUrl reject malformed input instead of correcting it, so a mistyped address
  // raises rather than being guessed.
  const QUrl url(withScheme, QUrl::StrictMode);
  TProxyAddress address;
  address.Scheme = url.scheme().toLower();
  // Anything beyond host and port, such as a path other than "/", a query or a fragment, is
  // refused.
  if (!url.isValid() || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
      url.hasQuery() || url.hasFragment())
    throw Exception(Format(Msg::ProxyInvalidFmt, {shown}));
  if (address.Scheme != QLatin1String("http") && address.Scheme != QLatin1String("socks5") &&
      address.Scheme != QLatin1String("socks5h"))
    throw Exception(Format(Msg::ProxySchemeUnsupportedFmt, {address.Scheme, shown}));
  address.Host = url.host();
  address.Port = url.port(kDefaultProxyPort);
  address.User = url.userName(QUrl::FullyDecoded);
  address.Password = url.password(QUrl::FullyDecoded);
  return address;
}

bool NoProxyMatches(const QString& noProxy, const QString& host) {
  QString name = host.toLower();
  if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
  while (name.endsWith(QLatin1Char('.'))) name.chop(1);
  // Null for a host name, so IP entries are compared only with IP hosts and domain entries only
  // with names.
  const QHostAddress hostAddress(name);
  for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    entry = entry.trimmed().toLower();
    if (entry.isEmpty()) continue;
    if (entry == QLatin1String("*")) return true;
    if (!hostAddress.isNull()) {
      if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')))
        entry = entry.mid(1, entry.size() - 2);
      const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
      if (entry.contains(QLatin1Char('/')) && !subnet.first.isNull() && hostAddress.isInSubnet(subnet)) return true;
      if (QHostAddress(entry) == hostAddress) return true;
      // An IP host never matches a domain entry.
      continue;
    }
    while (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
    while (entry.endsWith(QLatin1Char('.'))) entry.chop(1);
    if (entry.isEmpty()) continue;
    // A suffix matches only at a dot: "lan.test" matches "a.lan.test" and "lan.test", not
    // "xlan.test".
    if (name == entry || name.endsWith(QLatin1Char('.') + entry)) return true;
  }
  return false;
}

TProxyChoice ChooseProxy(const QUrl& target, const TProxySetting& setting, const QProcessEnvironment& environment) {
  TProxyChoice choice;
  const QString configured = setting.Setting.trimmed();
  // "none", in any case, goes direct before the environment is read.
  if (configured.compare(QLatin1String(kProxyNone), Qt::CaseInsensitive) == 0) return choice;
  QString text;
  if (!configured.isEmpty()) {
    text = configured;
    choice.Source = QString::fromUtf8(Msg::ProxySourceSetting);
  } else {
    QString unused;
    const QString noProxy = FirstSet(environment, {"no_proxy", "NO_PROXY"}, unused);
    // no_proxy applies only to environment proxies; a configured proxy is used for every host.
    if (NoProxyMatches(noProxy, target.host())) return choice;
    // Only the lower-case http_proxy: a CGI program gets HTTP_PROXY from a request's header.
    if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
      text = FirstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}, choice.Source);
    else
      text = FirstSet(environment, {"http_proxy", "all_proxy", "ALL_PROXY"}, choice.Source);
    // No variable set: the request goes direct.
    if (text.isEmpty()) return choice;
  }
  choice.Address = ParseProxyAddress(text);
  // The stored password fills in only for a configured address that names a user but no password;
  // environment addresses never get it.
  if (choice.Address.Password.isEmpty() && !choice.Address.User.isEmpty() && !configured.isEmpty())
    choice.Address.Password = setting.Password;
  choice.Direct = false;
  return choice;
}
