// Which proxy a request takes: the setting, else the environment as curl reads it.
#include "libs/ProxyChoice.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QNetworkProxy>
#include <QUrl>

namespace {

QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> values) {
  QProcessEnvironment env;
  for (const auto& [name, value] : values) env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
  return env;
}

// The proxy a request would take, as "host:port (source)", or "direct".
std::string Chosen(const char* url, const TProxySetting& setting, const QProcessEnvironment& env) {
  const TProxyChoice choice = ChooseProxy(QUrl(QString::fromLatin1(url)), setting, env);
  if (choice.Direct) return "direct";
  return (choice.Address.Display() + " (" + choice.Source + ")").toStdString();
}

TEST(ProxyChoice, TheSettingGoesFirstThenTheEnvironmentAsCurlReadsIt) {
  const struct {
    const char* Url;
    const char* Setting;
    QProcessEnvironment Env;
    const char* Expected;
  } cases[] = {
      {"https://u.example/", "", Env({}), "direct"},
      {"https://u.example/", "", Env({{"https_proxy", "proxy.lan:3128"}}),
       "http://proxy.lan:3128 (the environment variable https_proxy)"},
      {"https://u.example/", "", Env({{"HTTPS_PROXY", "http://p:8080/"}}),
       "http://p:8080 (the environment variable HTTPS_PROXY)"},
      {"https://u.example/", "", Env({{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}}),
       "http://lower:1 (the environment variable https_proxy)"},
      // http_proxy is read in lower case only; HTTP_PROXY can come from a request header.
      {"http://u.example/", "", Env({{"HTTP_PROXY", "http://upper:2"}}), "direct"},
      {"http://u.example/", "", Env({{"http_proxy", "http://lower:1"}}),
       "http://lower:1 (the environment variable http_proxy)"},
      // Each scheme its own variable; all_proxy for both.
      {"http://u.example/", "", Env({{"https_proxy", "http://s:1"}}), "direct"},
      {"https://u.example/", "", Env({{"http_proxy", "http://h:1"}}), "direct"},
      {"https://u.example/", "", Env({{"ALL_PROXY", "socks5h://s:1080"}}),
       "socks5h://s:1080 (the environment variable ALL_PROXY)"},
      // No port: curl's 1080.
      {"https://u.example/", "", Env({{"all_proxy", "proxy.lan"}}),
       "http://proxy.lan:1080 (the environment variable all_proxy)"},
      // no_proxy names the server: direct.
      {"https://u.example/", "", Env({{"https_proxy", "http://p:1"}, {"no_proxy", "localhost, .example"}}), "direct"},
      {"https://u.example/", "", Env({{"https_proxy", "http://p:1"}, {"NO_PROXY", "*"}}), "direct"},
      // The setting wins over the environment, no_proxy included; "none" goes direct.
      {"https://u.example/", "http://set:3128/", Env({{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}),
       "http://set:3128 (the setting internet/proxy)"},
      {"https://u.example/", "none", Env({{"https_proxy", "http://p:1"}}), "direct"},
      {"https://u.example/", "NONE", Env({{"all_proxy", "http://p:1"}}), "direct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Url) + " setting \"" + c.Setting + "\"");
    EXPECT_EQ(Chosen(c.Url, {QString::fromLatin1(c.Setting), {}}, c.Env), c.Expected);
  }
}

TEST(ProxyChoice, NoProxyMatchesHostsDomainsAddressesAndNetworks) {
  const struct {
    const char* List;
    const char* Host;
    bool Matches;
  } cases[] = {
      {"example.com", "example.com", true},
      {"example.com", "updates.example.com", true},
      {".example.com", "updates.example.com", true},
      {".example.com", "example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.evil", false},
      {"EXAMPLE.com", "Updates.Example.COM.", true},
      {"a.test, b.test ,c.test", "b.test", true},
      {"", "example.com", false},
      {"*", "anything", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"10.0.0.0/8", "10.20.30.40", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"::1", "[::1]", true},
      {"fd00::/8", "fd12::5", true},
      // An address in the list does not match a name, nor a name an address.
      {"127.0.0.1", "localhost", false},
      {"localhost", "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.List) + " / " + c.Host);
    EXPECT_EQ(NoProxyMatches(QString::fromLatin1(c.List), QString::fromLatin1(c.Host)), c.Matches);
  }
}

TEST(ProxyChoice, AddressesAreParsedAsCurlTakesThemAndShownWithoutThePassword) {
  const TProxyAddress a = ParseProxyAddress("http://al%40ice:p%3Ass@proxy.lan:3128/");
  EXPECT_EQ(a.Host, "proxy.lan");
  EXPECT_EQ(a.Port, 3128);
  EXPECT_EQ(a.User, "al@ice");
  EXPECT_EQ(a.Password, "p:ss");
  EXPECT_EQ(a.Display(), "http://al%40ice@proxy.lan:3128");
  EXPECT_EQ(ProxyAddressWithoutPassword("http://alice:secret@proxy.lan:3128/"), "http://alice@proxy.lan:3128/");
  EXPECT_EQ(ProxyAddressWithoutPassword("alice:secret@proxy.lan"), "alice@proxy.lan");
  EXPECT_EQ(ProxyAddressWithoutPassword("http://proxy.lan:3128"), "http://proxy.lan:3128");
  EXPECT_EQ(ProxyAddressPassword("http://alice:se%20cret@proxy.lan:3128/"), "se cret");
  EXPECT_EQ(ProxyAddressPassword("http://alice@proxy.lan:3128/"), "");

  // A password kept in the settings completes an address that names the user.
  const TProxyChoice withUser = ChooseProxy(QUrl("https://u.example/"), {"http://alice@proxy.lan:3128", "secret"}, {});
  EXPECT_EQ(withUser.Address.Password, "secret");
  EXPECT_EQ(withUser.Proxy().type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(withUser.Proxy().user(), "alice");
  EXPECT_EQ(withUser.Proxy().password(), "secret");
  EXPECT_FALSE(withUser.Address.Display().contains("secret"));

  // What no request could use is refused, naming the address without its password.
  const struct {
    const char* Text;
    const char* Message;
  } bad[] = {
      {"https://alice:secret@proxy.lan:443",
       "The proxy scheme \"https\" of \"https://alice@proxy.lan:443\" is not supported; use http, socks5 or socks5h."},
      {"socks4://proxy.lan",
       "The proxy scheme \"socks4\" of \"socks4://proxy.lan\" is not supported; use http, socks5 or socks5h."},
      {"http://proxy.lan:99999", "The proxy address \"http://proxy.lan:99999\" is not a valid proxy address."},
      {"http://proxy.lan/some/path", "The proxy address \"http://proxy.lan/some/path\" is not a valid proxy address."},
      {"http://", "The proxy address \"http://\" is not a valid proxy address."},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.Text);
    try {
      ParseProxyAddress(QString::fromLatin1(c.Text));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), c.Message);
    }
  }
}

}  // namespace
