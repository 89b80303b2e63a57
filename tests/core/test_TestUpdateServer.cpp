// The test update server that stands in for the maker's server in the other tests and the
// demo: its answers, its request record and its misbehaviour, fetched by real HTTP clients.
#include "TAnswerFile.h"
#include "TTestCertificate.h"
#include "TTestUpdateServer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// One request's outcome: Finished is false when the wait timed out, Status is 0 when no HTTP
// status arrived, and Error, Body and ContentType are whatever the reply held.
struct TFetched {
  bool Finished = false;
  int Status = 0;
  QNetworkReply::NetworkError Error = QNetworkReply::NoError;
  QByteArray Body;
  QByteArray ContentType;
};

const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The text of the element at path, or "<absent>".
std::string XmlValue(const QByteArray& xml, const char* path) {
  pugi::xml_document doc;
  // "<not XML>" and "<absent>" tell a parse failure from a missing element, while a present but
  // empty element gives "".
  if (!doc.load_buffer(xml.constData(), std::size_t(xml.size()))) return "<not XML>";
  const pugi::xml_node node = doc.first_element_by_path(path);
  return node ? node.child_value() : "<absent>";
}

bool HasAttributes(const pugi::xml_node& node) {
  // Checks the node and then each descendant, depth first, stopping at the first attribute found.
  if (node.first_attribute()) return true;
  for (const pugi::xml_node& child : node.children())
    if (HasAttributes(child)) return true;
  return false;
}

QByteArray RandomBytes(int size) {
  QByteArray bytes(size, '\0');
  // Random content makes any dropped, repeated or reordered byte fail the comparison.
  for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
  return bytes;
}

// Runs the event loop until done() holds or ms pass.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // done() is checked once more, so a reply that finishes at the deadline still counts.
  return done();
}

class TestUpdateServer : public ::testing::Test {
protected:
  void SetUp() override {
    // The package folder lies in the temporary directory, so every test starts without packages.
    ASSERT_TRUE(FDir.isValid());
    FServer.SetPackageFolder(FDir.filePath("packages"));
    FServer.Start();
  }

  // ssl: how a TLS certificate is checked; by default not at all (the test's own is self-signed).
  QNetworkReply* Begin(const QByteArray& pathAndQuery, const std::optional<QSslConfiguration>& ssl = std::nullopt) {
    // The path and query are appended to the base URL in encoded form; StrictMode makes QUrl
    // refuse malformed input instead of repairing it.
    QNetworkRequest request(QUrl::fromEncoded(FServer.BaseURL().toUtf8() + pathAndQuery, QUrl::StrictMode));
    if (ssl) request.setSslConfiguration(*ssl);
    QNetworkReply* reply = FNetwork.get(request);
    // Without a given configuration, certificate errors are ignored so the self-signed test
    // certificate is accepted.
    if (!ssl) reply->ignoreSslErrors();
    return reply;
  }

  TFetched Finish(QNetworkReply* reply, int timeoutMs = 15000) {
    TFetched f;
    f.Finished = WaitFor([reply] { return reply->isFinished(); }, timeoutMs);
    // A reply still running at the deadline is aborted, so the fields below describe an incomplete
    // request instead of blocking.
    if (!f.Finished) reply->abort();
    f.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.Error = reply->error();
    f.Body = reply->readAll();
    f.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // deleteLater rather than delete, since the reply may still have queued signals.
    reply->deleteLater();
    return f;
  }

  TFetched Get(const QByteArray& pathAndQuery) { return Finish(Begin(pathAndQuery)); }

  QTemporaryDir FDir;
  TTestUpdateServer FServer;
  // Declared after the server: destroyed first, so its connections close before the server stops.
  QNetworkAccessManager FNetwork;
};

}  // namespace

TEST_F(TestUpdateServer, AnswersTheCheckPerEditionWithNumbersAsConfigured) {
  TCheckAnswer plain;
  plain.CurrentVer3 = "145";
  plain.MetadataVer3 = "7.010";
  plain.Message = QString::fromUtf8("Wartung & <Grüße>");
  // Edition 0 is the plain answer, served to requests without an id and to ids without their own
  // answer.
  FServer.SetCheckAnswer(0, plain);
  TCheckAnswer german;
  german.Language = "1031";
  german.ExeVer = "7,5";
  german.Reset = "TRUE";
  german.CurrentVer3 = "12";
  german.MetadataVer3 = "2,015";
  // Values are served as given, so the comma decimals of edition 1 reach clients unchanged.
  FServer.SetCheckAnswer(1, german);

  const TFetched none = Get("hvrelease.aspx");
  ASSERT_EQ(none.Status, 200);
  EXPECT_TRUE(none.Body.startsWith(Declaration)) << none.Body.toStdString();
  EXPECT_TRUE(none.ContentType.contains("xml"));
  EXPECT_EQ(XmlValue(none.Body, "configuration/language"), "1033");
  EXPECT_EQ(XmlValue(none.Body, "configuration/version/exever"), "7.7");
  // A field left unset is omitted rather than sent empty: reset here, message for edition 1.
  EXPECT_EQ(XmlValue(none.Body, "configuration/version/reset"), "<absent>");
  EXPECT_EQ(XmlValue(none.Body, "configuration/version/current_ver3"), "145");
  EXPECT_EQ(XmlValue(none.Body, "configuration/version/metadata_ver3"), "7.010");
  EXPECT_EQ(XmlValue(none.Body, "configuration/version/message"), "Wartung & <Grüße>");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(none.Body.constData(), std::size_t(none.Body.size())));
  EXPECT_FALSE(HasAttributes(doc.document_element()));

  const TFetched one = Get("hvrelease.aspx?id=1");
  EXPECT_EQ(XmlValue(one.Body, "configuration/language"), "1031");
  EXPECT_EQ(XmlValue(one.Body, "configuration/version/exever"), "7,5");
  EXPECT_EQ(XmlValue(one.Body, "configuration/version/reset"), "TRUE");
  EXPECT_EQ(XmlValue(one.Body, "configuration/version/current_ver3"), "12");
  EXPECT_EQ(XmlValue(one.Body, "configuration/version/metadata_ver3"), "2,015");
  EXPECT_EQ(XmlValue(one.Body, "configuration/version/message"), "<absent>");

  // An edition without its own answer gets the plain one.
  EXPECT_EQ(XmlValue(Get("hvrelease.aspx?id=2").Body, "configuration/version/current_ver3"), "145");

  // After the channel changes, the check is answered under hvbeta.aspx and the old hvrelease.aspx
  // path answers 404.
  FServer.SetChannel("hvbeta");
  EXPECT_EQ(XmlValue(Get("hvbeta.aspx?id=1").Body, "configuration/version/current_ver3"), "12");
  EXPECT_EQ(Get("hvrelease.aspx").Status, 404);
}

TEST_F(TestUpdateServer, LoginDecodesTheQueryAsAWebServerDoes) {
  // The two fields after name and password are the level and user values the login answer reports.
  FServer.AddAccount({"dr. müller", "a&b=c d+e%", QString("2"), QString("4711")});
  FServer.AddAccount({"guest", "guest", QString("1"), QString("12")});
  struct Case {
    QByteArray query;
    std::string level, user;
    QByteArray u, p;
  };
  // Both %20 and + decode to a blank, %26 and %3D keep & and = inside the password, and a wrong or
  // missing password or unknown user still answers 200 with level 0 and user 0.
  const std::vector<Case> cases = {
      {"u=dr.%20m%C3%BCller&p=a%26b%3Dc%20d%2Be%25", "2", "4711", "dr. müller", "a&b=c d+e%"},
      {"u=dr.+m%C3%BCller&p=a%26b%3Dc+d%2Be%25", "2", "4711", "dr. müller", "a&b=c d+e%"},   // "+" is a blank
      {"u=dr.%20m%C3%BCller&p=a%26b%3Dc%20d%20e%25", "0", "0", "dr. müller", "a&b=c d e%"},  // wrong password
      {"u=guest&p=guest", "1", "12", "guest", "guest"},                                      // account without rights
      {"u=nobody&p=guest", "0", "0", "nobody", "guest"},
      {"u=guest", "0", "0", "guest", ""},
  };
  for (const Case& c : cases) {
    // Clearing the record per case lets each check find exactly one request to /authuser.aspx.
    FServer.ClearRequests();
    const TFetched f = Get("authuser.aspx?" + c.query);
    EXPECT_EQ(f.Status, 200) << c.query.toStdString();
    EXPECT_EQ(XmlValue(f.Body, "configuration/level"), c.level) << c.query.toStdString();
    EXPECT_EQ(XmlValue(f.Body, "configuration/user"), c.user) << c.query.toStdString();
    const QList<TRecordedRequest> got = FServer.RequestsTo("/authuser.aspx");
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Param("u"), c.u) << c.query.toStdString();
    EXPECT_EQ(got[0].Param("p"), c.p) << c.query.toStdString();
  }
}

TEST_F(TestUpdateServer, RecordsTheVersionReportAndAnswersTheConfiguredCode) {
  // The configured code and description are answered whatever the report contains.
  FServer.SetReportAnswer({QString("500"), QString("Unknown account")});
  const QByteArray query =
      "id=4711&db=%37.%31%30&img=&web=%31%34%35&upg=%37.%37.%30&note=A%3B%20B%3B%20Last%20update%3A%2012%2F1%2F2026";
  // cpp-httplib's client sends the query exactly as given (QUrl would turn %37 into 7).
  httplib::Client client("127.0.0.1", FServer.Port());
  client.set_url_encode(false);
  const auto res = client.Get(("/updateclientversion.aspx?" + query).toStdString().c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const QByteArray body = QByteArray::fromStdString(res->body);
  EXPECT_EQ(XmlValue(body, "response/code"), "500");
  EXPECT_EQ(XmlValue(body, "response/description"), "Unknown account");

  const QList<TRecordedRequest> got = FServer.Requests();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].Method, "GET");
  EXPECT_EQ(got[0].Path, "/updateclientversion.aspx");
  // RawQuery keeps the request's bytes undecoded, while Params holds the decoded pairs in the
  // order sent, empty img included.
  EXPECT_EQ(got[0].RawQuery, query);
  const QList<QPair<QByteArray, QByteArray>> expected = {{"id", "4711"},   {"db", "7.10"},
                                                         {"img", ""},      {"web", "145"},
                                                         {"upg", "7.7.0"}, {"note", "A; B; Last update: 12/1/2026"}};
  EXPECT_EQ(got[0].Params, expected);
}

TEST_F(TestUpdateServer, ServesPackagesByteExactAndNothingOutsideTheirFolder) {
  const QByteArray archive = RandomBytes(300 * 1024);
  // PackagePath gives the file behind hvrelease/quorvel/hvpack_3.zip, the URL fetched below.
  WriteFile(FServer.PackagePath("quorvel", 3), archive);
  // The secret file sits beside the package folder, so any path escaping that folder would return
  // its text.
  WriteFile(FDir.filePath("secret.txt"), "not for download");

  const TFetched ok = Get("hvrelease/quorvel/hvpack_3.zip");
  EXPECT_EQ(ok.Status, 200);
  EXPECT_TRUE(ok.Body == archive) << "served " << ok.Body.size() << " of " << archive.size() << " bytes";

  // Sent as written: QUrl would resolve the dot segments before they reach the server.
  httplib::Client raw("127.0.0.1", FServer.Port());
  raw.set_url_encode(false);
  // An unknown folder, a missing number, a bare folder, encoded and plain dot segments, a doubled
  // slash, another prefix and an unknown page must each give 404 without the secret text.
  for (const char* path : {"/hvrelease/kq4_mvt/hvpack_3.zip", "/hvrelease/quorvel/hvpack_4.zip", "/hvrelease/quorvel",
                           "/hvrelease/quorvel/%2E%2E/%2E%2E/secret.txt", "/hvrelease/../secret.txt",
                           "/hvrelease//quorvel/hvpack_3.zip", "/other/quorvel/hvpack_3.zip", "/nothing.aspx"}) {
    const auto res = raw.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(res->body.find("not for download"), std::string::npos) << path;
  }
  // Every request is recorded, the misses with their status.
  const QList<TRecordedRequest> got = FServer.Requests();
  // 9 requests: the successful fetch plus the 8 misses.
  ASSERT_EQ(got.size(), 9);
  EXPECT_EQ(got[0].Path, "/hvrelease/quorvel/hvpack_3.zip");
  EXPECT_EQ(got[0].Status, 200);
  // Index 4 is the fourth miss, recorded with %2E%2E decoded to "..".
  EXPECT_EQ(got[4].Path, "/hvrelease/quorvel/../../secret.txt");
  EXPECT_EQ(got[4].Status, 404);
}

TEST_F(TestUpdateServer, MisbehavesOnDemandPerPathOrEverywhere) {
  FServer.AddAccount({"admin", "pw", QString("2"), QString("7")});
  // A path's fault changes only that path's answers.
  FServer.SetFault("/authuser.aspx", TFault::HttpStatus(500));
  EXPECT_EQ(Get("authuser.aspx?u=admin&p=pw").Status, 500);
  EXPECT_EQ(Get("hvrelease.aspx").Status, 200);  // other paths answer normally

  FServer.ClearFaults();
  TFault once = TFault::HttpStatus(404);
  // Times = 1 makes the fault hit one request only, after which the path answers normally again.
  once.Times = 1;
  FServer.SetFault("/authuser.aspx", once);
  EXPECT_EQ(Get("authuser.aspx?u=admin&p=pw").Status, 404);
  const TFetched retried = Get("authuser.aspx?u=admin&p=pw");
  EXPECT_EQ(retried.Status, 200);
  EXPECT_EQ(XmlValue(retried.Body, "configuration/user"), "7");

  FServer.SetGlobalFault(TFault::Malformed());
  // The global malformed fault still answers 200 on every endpoint, so clients must notice the
  // broken body themselves.
  for (const QByteArray path : {"hvrelease.aspx", "authuser.aspx?u=admin&p=pw", "updateclientversion.aspx?id=7"}) {
    const TFetched f = Get(path);
    EXPECT_EQ(f.Status, 200) << path.toStdString();
    pugi::xml_document doc;
    EXPECT_FALSE(doc.load_buffer(f.Body.constData(), std::size_t(f.Body.size()))) << path.toStdString();
  }
  // With both set, the path's fault applies instead of the global one.
  FServer.SetFault("/hvrelease.aspx", TFault::HttpStatus(404));  // the path's fault wins
  EXPECT_EQ(Get("hvrelease.aspx").Status, 404);
  FServer.ClearFaults();
  // ClearFaults removes the global fault as well, as the answer parses again.
  EXPECT_EQ(XmlValue(Get("hvrelease.aspx").Body, "configuration/language"), "1033");
}

TEST_F(TestUpdateServer, DelayHoldsTheAnswerBack) {
  FServer.SetFault("/hvrelease.aspx", TFault::Delay(600));
  QElapsedTimer timer;
  timer.start();
  const TFetched f = Get("hvrelease.aspx");
  // The answer is held back at least the 600 ms delay and then arrives complete.
  EXPECT_GE(timer.elapsed(), 600);
  EXPECT_EQ(XmlValue(f.Body, "configuration/language"), "1033");
}

TEST_F(TestUpdateServer, StalledTransferWaitsUntilReleased) {
  const QByteArray archive = RandomBytes(200 * 1024);
  WriteFile(FServer.PackagePath("kq4_mvt", 7), archive);
  // Stall(1000) lets the first 1000 bytes through and then holds the transfer.
  FServer.SetGlobalFault(TFault::Stall(1000));

  QNetworkReply* reply = Begin("hvrelease/kq4_mvt/hvpack_7.zip");
  // The server must count the held transfer and the client must hold exactly those 1000 bytes.
  ASSERT_TRUE(WaitFor([&] { return FServer.StalledCount() == 1 && reply->bytesAvailable() == 1000; }, 15000))
      << FServer.StalledCount() << " stalled, " << reply->bytesAvailable() << " bytes received";
  WaitFor([] { return false; }, 300);  // nothing more arrives while it stalls
  EXPECT_FALSE(reply->isFinished());
  EXPECT_EQ(reply->bytesAvailable(), 1000);

  FServer.ClearFaults();
  FServer.ReleaseStalled();
  // Released, the held transfer sends the rest: the whole archive arrives without error and no
  // transfer stays stalled.
  const TFetched f = Finish(reply);
  EXPECT_EQ(f.Error, QNetworkReply::NoError);
  EXPECT_TRUE(f.Body == archive) << "received " << f.Body.size() << " of " << archive.size() << " bytes";
  EXPECT_EQ(FServer.StalledCount(), 0);
}

TEST_F(TestUpdateServer, StalledTransferEndsWhenTheServerStops) {
  const QByteArray complete = Get("hvrelease.aspx").Body;
  FServer.SetFault("/hvrelease.aspx", TFault::Stall(100000));  // beyond the body: holds its last byte
  QNetworkReply* reply = Begin("hvrelease.aspx");
  ASSERT_TRUE(WaitFor([&] { return FServer.StalledCount() == 1; }, 15000));
  // Stopping the server must end the held connection, else Finish would wait out its 15 s and
  // abort.
  FServer.Stop();
  const TFetched f = Finish(reply);
  EXPECT_TRUE(f.Finished);
  // An incomplete transfer, never a complete answer. Qt may report a connection closed short
  // of the announced length as success, so the body length is what tells.
  EXPECT_TRUE(f.Error != QNetworkReply::NoError || f.Body.size() < complete.size())
      << "error " << f.Error << ", " << f.Body.size() << " of " << complete.size() << " bytes";
  EXPECT_FALSE(FServer.IsRunning());
}

TEST_F(TestUpdateServer, ServesHttpsWithAGeneratedCertificate) {
  // The certificate and key are generated in the temporary directory, and the server restarts with
  // them on TLS.
  const TTestCertificate cert = TTestCertificate::Create(FDir.filePath("tls"));
  FServer.Stop();
  FServer.StartTls(cert.CertFile, cert.KeyFile);
  ASSERT_TRUE(FServer.BaseURL().startsWith("https://127.0.0.1:"));
  const TFetched f = Get("hvrelease.aspx");
  EXPECT_EQ(f.Error, QNetworkReply::NoError);
  EXPECT_EQ(XmlValue(f.Body, "configuration/version/exever"), "7.7");

  // A verifying client accepts the server once it trusts the certificate, and only then.
  QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
  trusting.setCaCertificates(QSslCertificate::fromPath(cert.CertFile));
  FNetwork.clearConnectionCache();  // an open connection would skip the handshake
  // The default configuration does not trust the self-signed certificate, so the handshake fails.
  EXPECT_EQ(Finish(Begin("hvrelease.aspx", QSslConfiguration::defaultConfiguration())).Error,
            QNetworkReply::SslHandshakeFailedError);
  FNetwork.clearConnectionCache();
  EXPECT_EQ(Finish(Begin("hvrelease.aspx", trusting)).Error, QNetworkReply::NoError);

  httplib::Client plain("127.0.0.1", FServer.Port());  // plain HTTP is not answered on the TLS port
  // Short timeouts keep a TLS port that never answers plain HTTP from holding the test up.
  plain.set_connection_timeout(5);
  plain.set_read_timeout(5);
  const auto res = plain.Get("/hvrelease.aspx");
  // Either no answer or a non-200 one passes.
  EXPECT_TRUE(!res || res->status != 200);
}

TEST_F(TestUpdateServer, AnswerFileDescribesTheServer) {
  // The example answer file from the sources must set up checks and accounts as the three reads
  // show.
  TAnswerFile::Apply(QString(HV_SOURCE_DIR) + "/tools/update-server/example-answers.ini", FServer);
  EXPECT_EQ(XmlValue(Get("hvrelease.aspx?id=1").Body, "configuration/version/exever"), "7,5");
  EXPECT_EQ(XmlValue(Get("hvrelease.aspx").Body, "configuration/version/current_ver3"), "3");
  EXPECT_EQ(XmlValue(Get("authuser.aspx?u=admin&p=secret%20%26%20more").Body, "configuration/user"), "4711");

  struct Case {
    QByteArray text;
    std::string error;
  };
  // Each expected text begins with the line number after a colon, for example :3: for the
  // misspelled key on the third line.
  const std::vector<Case> cases = {
      {"[check]\nedition = 1\nexevr = 7.7\n", ":3: unknown key \"exevr\""},
      {"[account]\nuser = a\n", ":1: [account] needs \"user\" and \"password\""},
      {"[fault]\nstatus = 500\nmalformed = yes\n", ":1: a [fault] takes one of"},
      {"[fault]\ndelay_ms = soon\n", ":2: \"delay_ms\" must be a whole number"},
      {"[checks]\n", ":1: unknown section [checks]"},
  };
  for (const Case& c : cases) {
    const QString file = FDir.filePath("bad.ini");
    WriteFile(file, c.text);
    try {
      TAnswerFile::Apply(file, FServer);
      // Apply must raise std::runtime_error for every bad file.
      ADD_FAILURE() << "accepted: " << c.text.toStdString();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST_F(TestUpdateServer, RefusesAPortAnotherProgramListensOn) {
  QTcpServer other;  // a program that is not a test update server
  // LocalHost with no port given takes any free port, which the second case then tries.
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
  const struct {
    const char* Name;
    int Port;
  } cases[] = {{"an earlier test update server", FServer.Port()}, {"another program", int(other.serverPort())}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string expected = "Test update server: cannot listen on 127.0.0.1:" + std::to_string(c.Port) +
                                 ": Address already in use (another program listens on that port)";
    TTestUpdateServer second;
    try {
      // The failed Start raises with the port and reason, and leaves the second server not
      // running.
      second.Start(c.Port);
      ADD_FAILURE() << "started on a port in use";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_FALSE(second.IsRunning());

    // The program says so and ends with a non-zero exit code instead of serving.
    QProcess program;
    // The standalone server program, started on the same port, must fail with the same text on
    // standard error.
    program.start(HV_UPDATE_SERVER_PROGRAM, {"--port", QString::number(c.Port)});
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // Only a server that started prints its URL on standard output.
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray()) << "it printed a URL";
    EXPECT_EQ(program.readAllStandardError().toStdString(), "update-server: " + expected + "\n");
  }
  // The first server still answers every request alone.
  FServer.ClearRequests();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Get("hvrelease.aspx").Status, 200);
  EXPECT_EQ(FServer.Requests().size(), 5);
}
