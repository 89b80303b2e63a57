#include "TLocalHttpServer.h"

#include <chrono>

TLocalHttpServer::TLocalHttpServer() : FServer(std::make_unique<httplib::Server>()) { Start(); }

TLocalHttpServer::TLocalHttpServer(const QString& certificateFile, const QString& keyFile)
    : FServer(std::make_unique<httplib::SSLServer>(certificateFile.toLocal8Bit().constData(),
                                                   keyFile.toLocal8Bit().constData())),
      FHttps(true) {
  Start();
}

TLocalHttpServer::~TLocalHttpServer() { Stop(); }

void TLocalHttpServer::Start() {
  if (!FServer->is_valid()) return;  // e.g. unreadable certificate: IsRunning() tells
  auto dispatch = [this](const httplib::Request& request, httplib::Response& response) { Dispatch(request, response); };
  FServer->Get(".*", dispatch);
  FServer->Post(".*", dispatch);
  // Short keep-alive and timeouts so that Stop does not wait for idle connections.
  FServer->set_keep_alive_timeout(1);
  FServer->set_read_timeout(5);
  FServer->set_write_timeout(5);
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) return;
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  for (int i = 0; i < 500 && !FServer->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool TLocalHttpServer::IsRunning() const { return FServer && FServer->is_running(); }

QString TLocalHttpServer::Url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(FHttps ? "https" : "http").arg(FPort).arg(path);
}

void TLocalHttpServer::Handle(const QString& path, THandler handler) {
  std::lock_guard<std::mutex> lock(FLock);
  FHandlers[path.toStdString()] = std::move(handler);
}

void TLocalHttpServer::Serve(const QString& path, const QByteArray& body, const QString& contentType, int status) {
  const std::string content = body.toStdString(), type = contentType.toStdString();
  Handle(path, [content, type, status](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(content, type);
  });
}

void TLocalHttpServer::ServeStalled(const QString& path, const QByteArray& firstPart, qint64 totalSize) {
  const std::string first = firstPart.toStdString();
  const size_t total = static_cast<size_t>(std::max<qint64>(totalSize, first.size()));
  Handle(path, [this, first, total](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(total, "application/octet-stream",
                                  [this, first](size_t offset, size_t length, httplib::DataSink& sink) {
                                    if (offset == 0 && !first.empty()) return sink.write(first.data(), first.size());
                                    std::unique_lock<std::mutex> lock(FLock);
                                    FWake.wait(lock, [this] { return FReleased || FStopping; });
                                    if (FStopping) return false;  // drop the connection
                                    lock.unlock();
                                    const std::string rest(length, 'x');
                                    return sink.write(rest.data(), rest.size());
                                  });
  });
}

void TLocalHttpServer::Release() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FReleased = true;
  }
  FWake.notify_all();
}

QStringList TLocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}

void TLocalHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
  THandler handler;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FRequests << QString::fromStdString(request.method + " " + request.target);
    auto found = FHandlers.find(request.path);
    if (found != FHandlers.end()) handler = found->second;
  }
  if (handler) {
    handler(request, response);
    return;
  }
  response.status = 404;
  response.set_content("Not Found", "text/plain");
}

void TLocalHttpServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  if (FServer) FServer->stop();
  if (FThread.joinable()) FThread.join();
}
