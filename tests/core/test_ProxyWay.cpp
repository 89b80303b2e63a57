// The way to the update server through a real proxy (tinyproxy). The proxy connects onwards
// from its own address, so the server's record of each request's origin tells whether it came
// through the proxy or straight from the program.
#include "PackageArchives.h"
#include "ScopedEnv.h"
#include "TRecordingView.h"
#include "TTestCertificate.h"
#include "TTestProxy.h"
#include "TTestUpdateServer.h"
#include "TempDir.h"

#include "config/DataFolders.h"
#include "libs/EHttpError.h"
#include "libs/THttpClient.h"
#include "packages/PackageDownload.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRandomGenerator>
#include <memory>
#include <optional>

using PackageArchives::ReadFile;
using PackageArchives::WriteFile;

namespace {

constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                                           "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

// The proxy setting for one test; the environment's proxy variables cleared meanwhile.
class TProxyScope {
public:
  explicit TProxyScope(const TProxySetting& setting = {}) : FOld(THttpClient::ProxySetting()) {
    for (const char* name : kProxyVariables) FCleared.push_back(std::make_unique<TScopedEnv>(name, QByteArray()));
    THttpClient::SetProxySetting(setting);
  }
  ~TProxyScope() { THttpClient::SetProxySetting(FOld); }

private:
  TProxySetting FOld;
  std::vector<std::unique_ptr<TScopedEnv>> FCleared;
};

QByteArray RandomBytes(int size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (char& c : data) c = static_cast<char>(generator.bounded(256));
  return data;
}

QString FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("(no failure)");
}

class ProxyWayTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(GetUpdaterDataFolder()));
    FOldTmp = qgetenv("TMPDIR");
    QDir().mkpath(FEnv.File("tmp"));
    qputenv("TMPDIR", FEnv.File("tmp").toUtf8());
    FServer.SetPackageFolder(FEnv.File("server"));
    FServer.AddAccount({"admin", "secret", QString("2"), QString("4711")});
    FServer.Offer("146", "7.012");
    FOldRetries = DownloadRetries();
    SetDownloadRetries({3, 100});
  }
  void TearDown() override {
    qputenv("TMPDIR", FOldTmp);
    SetDownloadRetries(FOldRetries);
  }
  void StartServer(bool tls) {
    if (tls) {
      FCertificate = TTestCertificate::Create(FEnv.File("tls"));
      FTrust.emplace("SSL_CERT_FILE", FCertificate.CertFile.toUtf8());
      FServer.StartTls(FCertificate.CertFile, FCertificate.KeyFile);
    } else {
      FServer.Start();
    }
  }
  std::unique_ptr<TTestProxy> StartProxy(const QString& name = "proxy", const QString& user = {},
                                         const QString& password = {}) {
    auto proxy = std::make_unique<TTestProxy>(FEnv.File(name), user, password);
    EXPECT_TRUE(proxy->Problem().isEmpty()) << proxy->Problem().toStdString();
    return proxy;
  }
  std::unique_ptr<TRecordedUpdater> Updater() {
    auto u = std::make_unique<TRecordedUpdater>();
    u->Script();
    u->QuietSteps();
    u->ServerURL() = FServer.BaseURL();
    u->CheckURL() = FServer.BaseURL() + "hvrelease.aspx";
    u->DownloadURL() = FServer.BaseURL() + "hvrelease/";
    u->PackageNumber() = 145;
    return u;
  }
  // Where the server's requests came from, one entry per address.
  QSet<QByteArray> Origins() const {
    QSet<QByteArray> origins;
    for (const TRecordedRequest& r : FServer.Requests()) origins << r.RemoteAddress;
    return origins;
  }
  QString Cached(int n) const { return FEnv.UpdaterDataFolder() + QString("Downloaded Packages/hvpack_%1.zip").arg(n); }

  TTestEnvironment FEnv;
  QByteArray FOldTmp;
  TDownloadRetries FOldRetries;
  TTestCertificate FCertificate;
  std::optional<TScopedEnv> FTrust;
  TTestUpdateServer FServer;
};

// The check, the login and a download that breaks off and is continued with a range: all of
// it through the proxy the environment names, over https (CONNECT, the certificate still
// verified) and over http (proxied requests).
TEST_F(ProxyWayTest, CheckLoginAndAResumedDownloadGoThroughTheEnvironmentsProxy) {
  for (const bool tls : {true, false}) {
    SCOPED_TRACE(tls ? "https" : "http");
    FServer.Stop();
    FServer.ClearRequests();
    QDir(FEnv.UpdaterDataFolder() + "Downloaded Packages").removeRecursively();
    StartServer(tls);
    auto proxy = StartProxy(tls ? "tls" : "plain");
    ASSERT_TRUE(proxy->Problem().isEmpty());
    TProxyScope scope;
    const TScopedEnv variable(tls ? "https_proxy" : "http_proxy", proxy->Url().toUtf8());

    auto u = Updater();
    u->CheckNow();
    EXPECT_EQ(u->AvailablePackageNumber(), 146);
    const QString checkLine = "Checking web server \"" + FServer.BaseURL() + "\" for updates through the proxy " +
                              proxy->Url() + " (from the environment variable " + (tls ? "https_proxy" : "http_proxy") +
                              ")";
    EXPECT_EQ(u->PaneLines().filter(checkLine).size(), 1) << u->PaneLines().join('\n').toStdString();

    u->Scripted().AnswerDialog<TLoginRequest>([](TLoginRequest& request) {
      request.User = "admin";
      request.Password = "secret";
      return int(mrOk);
    });
    EXPECT_EQ(u->WebLogin(FServer.BaseURL()), 4711);

    const QByteArray archive = RandomBytes(2 * 1024 * 1024 + 3, 5);
    WriteFile(FServer.PackagePath("kq4_mvt", 146), archive);
    TFault fault = TFault::Break(archive.size() / 2);
    fault.Times = 1;
    FServer.SetFault("/hvrelease/kq4_mvt/hvpack_146.zip", fault);
    u->AvailablePackageNumber() = 146;
    u->DownloadPackages(true);
    EXPECT_TRUE(ReadFile(Cached(146)) == archive);
    const QList<TRecordedRequest> zips = FServer.RequestsTo("/hvrelease/kq4_mvt/hvpack_146.zip");
    ASSERT_GE(zips.size(), 2);
    EXPECT_TRUE(zips.last().Header("Range").startsWith("bytes=")) << zips.last().Header("Range").toStdString();
    EXPECT_EQ(zips.last().Status, 206);
    // A transfer that breaks off is the server's failure, not the proxy's.
    EXPECT_TRUE(u->PaneLines().filter("through the proxy " + proxy->Url() + " (from").size() == 1)
        << u->PaneLines().join('\n').toStdString();

    // Every request came from the proxy, none straight from the program.
    EXPECT_EQ(Origins(), QSet<QByteArray>{TTestProxy::OutgoingAddress});
    const QStringList seen = proxy->Requests();
    const QString target = "127.0.0.1:" + QString::number(FServer.Port());
    if (tls) {
      EXPECT_FALSE(seen.filter("CONNECT " + target).isEmpty()) << seen.join('\n').toStdString();
      EXPECT_TRUE(seen.filter("GET ").isEmpty()) << "the proxy saw plain text: " << seen.join('\n').toStdString();
    } else {
      EXPECT_FALSE(seen.filter("GET http://" + target + "/hvrelease.aspx").isEmpty()) << seen.join('\n').toStdString();
      EXPECT_FALSE(seen.filter("GET http://" + target + "/authuser.aspx?u=admin&p=secret").isEmpty());
    }
  }
}

// no_proxy naming the server, and the setting "none", go straight to it; the setting's proxy
// is taken even where the environment would go direct.
TEST_F(ProxyWayTest, NoProxyAndTheSettingNoneGoDirectTheSettingsProxyWins) {
  StartServer(true);
  auto proxy = StartProxy();
  ASSERT_TRUE(proxy->Problem().isEmpty());
  const QString url = FServer.BaseURL() + "hvrelease.aspx";
  const struct {
    const char* Name;
    QString Setting;
    QByteArray NoProxy;
    QByteArray Origin;
  } cases[] = {
      {"no_proxy names the server", "", "localhost,127.0.0.1", "127.0.0.1"},
      {"the setting none", "none", "", "127.0.0.1"},
      {"the setting's proxy over no_proxy", proxy->Url() + "/", "*", TTestProxy::OutgoingAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProxyScope scope({c.Setting, {}});
    const TScopedEnv variable("https_proxy", proxy->Url().toUtf8());
    const TScopedEnv noProxy("no_proxy", c.NoProxy.isEmpty() ? QByteArray() : c.NoProxy);
    FServer.ClearRequests();
    EXPECT_FALSE(THttpClient().Get(url).isEmpty());
    EXPECT_EQ(Origins(), QSet<QByteArray>{c.Origin});
  }
}

// A proxy that wants a login: none given, a wrong one, the right one from the settings; and a
// proxy that is not there. Each error names the proxy, never its password, and is not the
// update server's error.
TEST_F(ProxyWayTest, ProxyRefusalsNameTheProxyWithoutItsPassword) {
  StartServer(true);
  auto proxy = StartProxy("proxy", "alice", "s3cret");
  ASSERT_TRUE(proxy->Problem().isEmpty());
  const QString url = FServer.BaseURL() + "hvrelease.aspx";
  const QString base = "http://alice@127.0.0.1:" + QString::number(proxy->Port());
  const QString prefix = "Error downloading URL: " + url + ". ";
  const struct {
    const char* Name;
    TProxySetting Setting;
    QString Error;  // empty: the request succeeds
  } cases[] = {
      {"no login",
       {proxy->Url(), {}},
       prefix + "The connection was refused by the proxy " + proxy->Url() +
           " (from the setting internet/proxy): it asks for a login (HTTP status 407 Proxy Authentication "
           "Required). Give the proxy's user name in its address and its password in the settings."},
      {"wrong password",
       {base, "wrong-pass"},
       prefix + "The connection was refused by the proxy " + base +
           " (from the setting internet/proxy): it did not accept the user name and password (HTTP status 401)."},
      {"right password", {base, "s3cret"}, {}},
      {"password in the address", {proxy->Url("alice", "s3cret"), {}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProxyScope scope(c.Setting);
    FServer.ClearRequests();
    const QString error = FailureOf([&] { THttpClient().Get(url); });
    if (c.Error.isEmpty()) {
      EXPECT_EQ(error, "(no failure)");
      EXPECT_EQ(Origins(), QSet<QByteArray>{TTestProxy::OutgoingAddress});
    } else {
      EXPECT_EQ(error.toStdString(), c.Error.toStdString());
      EXPECT_TRUE(FServer.Requests().isEmpty());
    }
    EXPECT_FALSE(error.contains("wrong-pass") || error.contains("s3cret")) << error.toStdString();
  }

  // A proxy that is not there: a transient error of its own, naming it without the password.
  proxy.reset();
  TProxyScope scope({base, "s3cret"});
  try {
    THttpClient().Get(url);
    ADD_FAILURE() << "no failure";
  } catch (const EHttpError& e) {
    EXPECT_TRUE(e.Message().startsWith(prefix + "The update server could not be reached through the proxy " + base +
                                       " (from the setting internet/proxy): "))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains("s3cret"));
    EXPECT_TRUE(e.Transient());
  }
}

}  // namespace
