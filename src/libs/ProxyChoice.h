#pragma once
#include <QProcessEnvironment>
#include <QString>

class QNetworkProxy;
class QUrl;

// Which proxy a request to the update server goes through, chosen as curl chooses it: the
// setting when there is one, else the environment (https_proxy/HTTPS_PROXY for https,
// http_proxy for http (lower-case only, as curl), then all_proxy/ALL_PROXY; no_proxy/NO_PROXY
// names the hosts that go direct).

// The proxy setting of the settings file.
struct TProxySetting {
  QString Setting;   // "" takes the environment, "none" goes direct, else a proxy address
  QString Password;  // plain; used when the address names a user
};

// A proxy address as curl takes it: [scheme://][user[:password]@]host[:port]; the scheme
// http (default) or socks5/socks5h, the port 1080 when none is given.
struct TProxyAddress {
  QString Scheme;
  QString Host;
  int Port = 0;
  QString User;      // percent-decoded
  QString Password;  // percent-decoded; never shown
  // The address as it may be shown or logged: without the password.
  QString Display() const;
};

// The proxy for one request; Direct when none applies.
struct TProxyChoice {
  bool Direct = true;
  TProxyAddress Address;
  QString Source;  // the environment variable or setting it came from
  QNetworkProxy Proxy() const;
};

// The setting value that means "go direct, whatever the environment says".
inline constexpr const char* kProxyNone = "none";

// Parses a proxy address; raises Exception naming the address (without its password) when
// it is not one.
TProxyAddress ParseProxyAddress(const QString& text);
// The address with any password removed, for showing and storing; Text unchanged when it is
// no address.
QString ProxyAddressWithoutPassword(const QString& text);
// The password written in a proxy address ("" when none).
QString ProxyAddressPassword(const QString& text);
// True when the no_proxy list NoProxy names Host: "*", the host itself or a domain it lies in
// (with or without a leading dot), or an IP address or network (CIDR) that holds it.
bool NoProxyMatches(const QString& noProxy, const QString& host);
// The proxy for a request to Target; raises Exception for a proxy address that cannot be used.
TProxyChoice ChooseProxy(const QUrl& target, const TProxySetting& setting,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
