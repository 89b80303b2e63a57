#pragma once
#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// A small HTTP or HTTPS server on 127.0.0.1 and a free port, running on its own threads for
// one test. Answers are registered by exact path (the query is not part of it) and may be
// changed while it runs; an unknown path answers 404. Every request is recorded.
class TLocalHttpServer {
public:
  using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP.
  TLocalHttpServer();
  // HTTPS with the given PEM certificate and private key files.
  TLocalHttpServer(const QString& certificateFile, const QString& keyFile);
  ~TLocalHttpServer();
  TLocalHttpServer(const TLocalHttpServer&) = delete;
  TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

  bool IsRunning() const;
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>" (or https) followed by Path.
  QString Url(const QString& path = QStringLiteral("/")) const;

  // GET and POST of Path are answered by Handler.
  void Handle(const QString& path, THandler handler);
  // GET and POST of Path answer Status with Body.
  void Serve(const QString& path, const QByteArray& body,
             const QString& contentType = QStringLiteral("application/octet-stream"), int status = 200);
  // Sends the headers (announcing TotalSize bytes) and FirstPart, then sends nothing more until
  // Release (the rest follows, filled with 'x') or the server stops (the connection is dropped).
  void ServeStalled(const QString& path, const QByteArray& firstPart, qint64 totalSize);
  void Release();

  // "GET /path?query" for every request received, in order.
  QStringList Requests() const;
  // Stops and joins the server; stalled answers end. Called by the destructor.
  void Stop();

private:
  void Start();
  void Dispatch(const httplib::Request& request, httplib::Response& response);

  std::unique_ptr<httplib::Server> FServer;
  bool FHttps = false;
  int FPort = -1;
  std::thread FThread;

  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FReleased = false;
  bool FStopping = false;
  std::map<std::string, THandler> FHandlers;
  QStringList FRequests;
};
