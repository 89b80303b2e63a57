/*
 * Tests THttpClient against a TLocalHttpServer on the loopback address. Get returns a body, and
 * GetToFile streams it into a file while reporting progress. Every failure raises Exception with
 * the text "Error downloading URL: <url>. " followed by the cause, and GetToFile leaves no target
 * file behind. The timing tests depend on the client running the event loop while it waits, so
 * QTimer callbacks fire during a transfer. The stall timeout counts silence between data, not the
 * total duration.
 */
#include "TLocalHttpServer.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "libs/THttpClient.h"
#include "platform/Exception.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The fixed seed 42 gives the same bytes on every run, so a failure can be reproduced. Arbitrary
// bytes would expose any text conversion or truncation.
QByteArray RandomBytes(int size) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator generator(42);
  for (char& c : data) c = static_cast<char>(generator.bounded(256));
  return data;
}

}  // namespace

TEST(THttpClient, GetReturnsTheBody) {
  TLocalHttpServer server;
  ASSERT_TRUE(server.IsRunning());
  const QByteArray body = "<?xml version=\"1.0\"?>\r\n<configuration><language>1033</language></configuration>";
  server.Serve("/check.aspx", body, "text/xml");

  THttpClient client;
  EXPECT_EQ(client.Get(server.Url("/check.aspx?id=1")), body);
  // The server records each request as its method and path, including the query.
  EXPECT_EQ(server.Requests(), QStringList{"GET /check.aspx?id=1"});
}

TEST(THttpClient, GetToFileWritesExactContentAndReportsProgress) {
  TTestEnvironment env;
  TLocalHttpServer server;
  // Three MiB plus 17 bytes is large enough to produce several progress reports, and the odd size
  // leaves a partial final chunk.
  const QByteArray body = RandomBytes(3 * 1024 * 1024 + 17);
  server.Serve("/kq4_mvt/hvpack_145.zip", body);
  const QString target = env.File("hvpack_145.zip");

  std::vector<std::pair<qint64, qint64>> reports;
  THttpClient client;
  client.GetToFile(server.Url("/kq4_mvt/hvpack_145.zip"), target,
                   [&](qint64 received, qint64 total) { reports.emplace_back(received, total); });

  EXPECT_EQ(ReadFile(target), body);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().first, body.size());
  qint64 last = 0;
  // Received never decreases, and total equals the full length in every report because the server
  // announces the length.
  for (const auto& [received, total] : reports) {
    EXPECT_GE(received, last);
    EXPECT_EQ(total, body.size());
    last = received;
  }
}

TEST(THttpClient, GetToFileReplacesAnExistingFile) {
  TTestEnvironment env;
  TLocalHttpServer server;
  server.Serve("/p.zip", "new");
  const QString target = env.File("p.zip");
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer content");
  }
  THttpClient().GetToFile(server.Url("/p.zip"), target);
  EXPECT_EQ(ReadFile(target), QByteArray("new"));
}

TEST(THttpClient, FollowsARedirectOnTheSameServer) {
  TLocalHttpServer server;
  // The redirect target is a relative path on the same server.
  server.Handle("/old", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new"); });
  server.Serve("/new", "moved here");
  EXPECT_EQ(THttpClient().Get(server.Url("/old")), QByteArray("moved here"));
}

// Any status other than 2xx fails, names the address and the status, and leaves no file.
TEST(THttpClient, HttpErrorStatusFails) {
  struct Case {
    int Status;
    const char* Expected;
  };
  // 304 is not an error class, but it is still a failure because only 2xx statuses succeed.
  const Case cases[] = {
      {404, "The server answered with HTTP status 404 Not Found."},
      {500, "The server answered with HTTP status 500 Internal Server Error."},
      {304, "The server answered with HTTP status 304 Not Modified."},
  };
  TTestEnvironment env;
  TLocalHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Status);
    // The same path is served again with each status, so the loop can reuse one server.
    server.Serve("/file", "error page body", "text/html", c.Status);
    const QString url = server.Url("/file");
    const QString expected = "Error downloading URL: " + url + ". " + c.Expected;

    EXPECT_EQ(FailureOf([&] { THttpClient().Get(url); }), expected);

    const QString target = env.File("file.zip");
    EXPECT_EQ(FailureOf([&] { THttpClient().GetToFile(url, target); }), expected);
    EXPECT_FALSE(QFile::exists(target));
  }
}

TEST(THttpClient, UnreachableServerFailsWithTheAddress) {
  TTestEnvironment env;
  QString url;
  {
    // The server's scope ends here, which closes its port. Only the prefix and a non-empty cause
    // are checked, because the connection error text comes from the system.
    TLocalHttpServer server;
    url = server.Url("/hvpack_1.zip");
  }  // stopped: nothing listens on that port any more
  const QString target = env.File("hvpack_1.zip");
  const QString message = FailureOf([&] { THttpClient().GetToFile(url, target); });
  EXPECT_TRUE(message.startsWith("Error downloading URL: " + url + ". ")) << message.toStdString();
  EXPECT_GT(message.size(), QString("Error downloading URL: " + url + ". ").size());
  EXPECT_FALSE(QFile::exists(target));
}

TEST(THttpClient, InvalidAddressFailsBeforeTouchingTheFile) {
  TTestEnvironment env;
  const QString target = env.File("keep.txt");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
  }
  // An ftp scheme, text that is not a URL, and an empty string all fail before the target is
  // opened, so its "keep" content survives.
  for (const QString& url : {QString("ftp://127.0.0.1/x"), QString("not a url"), QString("")}) {
    EXPECT_EQ(FailureOf([&] { THttpClient().GetToFile(url, target); }),
              "Error downloading URL: " + url + ". The address is not a valid http or https URL.");
  }
  EXPECT_EQ(ReadFile(target), QByteArray("keep"));
}

// A transfer that stops sending fails after the stall timeout; timers keep running meanwhile.
TEST(THttpClient, StalledTransferFailsAfterTheStallTimeout) {
  TTestEnvironment env;
  TLocalHttpServer server;
  // The third argument is the length the server announces. Here 1000 bytes are sent out of 100000
  // and then the server goes silent; "/silent.aspx" sends nothing at all.
  server.ServeStalled("/stalled.zip", RandomBytes(1000), 100000);
  server.ServeStalled("/silent.aspx", QByteArray(), 500);
  const QString target = env.File("stalled.zip");

  // A 20 ms timer gets about 15 chances to fire during a 300 ms stall. More than 3 ticks shows the
  // event loop kept running while the client waited.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);

  THttpClient client;
  client.SetStallTimeout(300);
  const QString url = server.Url("/stalled.zip");
  EXPECT_EQ(FailureOf([&] { client.GetToFile(url, target); }),
            "Error downloading URL: " + url + ". No data was received for 300 milliseconds.");
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_GT(ticks, 3) << "the event loop did not run during the transfer";

  // Get is held to the same stall limit even when not a single body byte arrives.
  const QString silent = server.Url("/silent.aspx");
  EXPECT_EQ(FailureOf([&] { client.Get(silent); }),
            "Error downloading URL: " + silent + ". No data was received for 300 milliseconds.");
}

TEST(THttpClient, StallTimeoutDefaultsToOneMinute) {
  EXPECT_EQ(THttpClient::DefaultStallTimeout(), 60000);
  EXPECT_EQ(THttpClient().StallTimeout(), 60000);
}

// The stall timeout limits silence, not the length of a transfer that keeps delivering.
TEST(THttpClient, SlowButSteadyTransferSucceeds) {
  TLocalHttpServer server;
  server.Handle("/slow", [](const httplib::Request&, httplib::Response& response) {
    // Each call writes one byte of "0123456789" after sleeping 100 ms. The whole body takes about
    // a second, more than the 400 ms limit, but no single silence reaches it.
    response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 10) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Adding offset to the literal moves the pointer to the next character, and sink.write sends
      // just that one byte.
      return sink.write("0123456789" + offset, 1);
    });
  });
  THttpClient client;
  client.SetStallTimeout(400);
  EXPECT_EQ(client.Get(server.Url("/slow")), QByteArray("0123456789"));
}

TEST(THttpClient, ErrorInProgressHandlerStopsTheTransferAndRemovesTheFile) {
  TTestEnvironment env;
  TLocalHttpServer server;
  server.Serve("/big.zip", RandomBytes(2 * 1024 * 1024));
  const QString target = env.File("big.zip");
  // The exception thrown by the progress callback leaves GetToFile with its own message unchanged,
  // and the partly written file is removed.
  EXPECT_EQ(FailureOf([&] {
              THttpClient().GetToFile(server.Url("/big.zip"), target,
                                      [](qint64, qint64) { throw Exception("stopped by the handler"); });
            }),
            "stopped by the handler");
  EXPECT_FALSE(QFile::exists(target));
}

// A server whose certificate no trusted authority signed is refused.
TEST(THttpClient, HttpsWithUntrustedCertificateFails) {
  TTestEnvironment env;
  const QString cert = env.File("cert.pem"), key = env.File("key.pem");
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

  TLocalHttpServer server(cert, key);
  ASSERT_TRUE(server.IsRunning());
  server.Serve("/check.aspx", "<configuration/>", "text/xml");
  const QString url = server.Url("/check.aspx");
  ASSERT_TRUE(url.startsWith("https://"));

  const QString message = FailureOf([&] { THttpClient().Get(url); });
  EXPECT_TRUE(message.startsWith("Error downloading URL: " + url + ". ")) << message.toStdString();
  EXPECT_TRUE(message.contains("certificate", Qt::CaseInsensitive) || message.contains("SSL")) << message.toStdString();
  // Requests being empty shows the request never reached the handler.
  EXPECT_TRUE(server.Requests().isEmpty()) << "no request may pass an unverified connection";
}

// A connection that drops before the announced length arrived is a failure, not a short file.
TEST(THttpClient, TruncatedTransferFails) {
  TTestEnvironment env;
  TLocalHttpServer server;
  server.ServeStalled("/cut.zip", RandomBytes(5000), 100000);
  QObject scope;  // ends the timer with the test
  // Stopping the server at 300 ms cuts the connection after 5000 of the announced 100000 bytes.
  QTimer::singleShot(300, &scope, [&] { server.Stop(); });
  const QString url = server.Url("/cut.zip"), target = env.File("cut.zip");
  const QString message = FailureOf([&] { THttpClient().GetToFile(url, target); });
  // Qt names the closed connection, or the client finds the missing bytes itself.
  EXPECT_TRUE(message == "Error downloading URL: " + url + ". Connection closed." ||
              message == "Error downloading URL: " + url + ". The connection closed after 5000 of 100000 bytes.")
      << message.toStdString();
  EXPECT_FALSE(QFile::exists(target));
}

// A transfer held back for less than the stall timeout completes once the server goes on.
TEST(THttpClient, PausedTransferCompletesWhenReleased) {
  TLocalHttpServer server;
  server.ServeStalled("/paused", "abc", 10);
  QObject scope;
  // The release at 200 ms is far inside the 5000 ms limit. The server then pads the body with 'x'
  // up to the announced 10 bytes.
  QTimer::singleShot(200, &scope, [&] { server.Release(); });
  THttpClient client;
  client.SetStallTimeout(5000);
  EXPECT_EQ(client.Get(server.Url("/paused")), QByteArray("abcxxxxxxx"));
}
