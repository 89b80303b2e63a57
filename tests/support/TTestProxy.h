#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// A real HTTP proxy (tinyproxy) on 127.0.0.1 and a free port for one test, with a generated
// configuration, optionally asking for a login (basic authentication). It connects onwards
// from OutgoingAddress (127.0.0.2), so a server sees which requests came through it.
class TTestProxy {
public:
  static constexpr const char* OutgoingAddress = "127.0.0.2";

  // Folder holds the configuration and the log. An empty User asks for no login.
  explicit TTestProxy(const QString& folder, const QString& user = QString(), const QString& password = QString());
  ~TTestProxy();
  TTestProxy(const TTestProxy&) = delete;
  TTestProxy& operator=(const TTestProxy&) = delete;

  // Empty when the proxy runs, else why not.
  const QString& Problem() const { return FProblem; }
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>", with "user:password@" when asked.
  QString Url(const QString& user = QString(), const QString& password = QString()) const;
  // The proxy's log: its request lines ("CONNECT 127.0.0.1:4433 HTTP/1.1", "GET http://...").
  QStringList Requests() const;

private:
  QProcess FProcess;
  QString FLog;
  QString FProblem;
  int FPort = 0;
};
