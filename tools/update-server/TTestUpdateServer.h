#pragma once
#include "UpdateServerTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// A stand-in for the maker's update server on 127.0.0.1, plain HTTP or HTTPS. It answers
//   GET /<channel>.aspx[?id=N]            the update check of edition N (no id: edition 0)
//   GET /authuser.aspx?u=..&p=..          the web login
//   GET /updateclientversion.aspx?...     the client version report
//   GET /<channel>/<folder>/<file>        a file below the package folder: <packages>/<folder>/<file>
// records every request, and misbehaves on demand. Files are sent with a strong ETag and
// Last-Modified; a Range ("bytes=N-" or "bytes=N-M") is honoured with 206 unless an If-Range
// names another version (then the whole file comes with 200). Beside every archive the server
// offers "<archive>.sha256". Requests are served on the server's own
// threads; every method here may be called from any thread.
class TTestUpdateServer {
public:
  TTestUpdateServer();
  ~TTestUpdateServer();
  TTestUpdateServer(const TTestUpdateServer&) = delete;
  TTestUpdateServer& operator=(const TTestUpdateServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). Throws std::runtime_error on failure,
  // also when another program listens on that port already.
  void Start(int port = 0);
  // The same over TLS with the given PEM certificate and private key files.
  void StartTls(const QString& certFile, const QString& keyFile, int port = 0);
  // Releases stalled and delayed requests, closes the listening socket and waits for the
  // server's threads. Called by the destructor.
  void Stop();
  bool IsRunning() const;

  int Port() const { return FPort; }
  // "http://127.0.0.1:PORT/" or "https://127.0.0.1:PORT/".
  QString BaseURL() const;

  // Answers. Edition 0 answers a check without "?id="; an edition without its own answer
  // (or an id that is not a number) gets edition 0's answer.
  void SetChannel(const QString& channel);  // default "hvrelease"
  QString Channel() const;
  void SetCheckAnswer(int edition, const TCheckAnswer& answer);
  // Edition 0's answer offering package Package at metadata version Metadata ("7.010"), with
  // the server's Message when one is given; everything else as TCheckAnswer has it.
  void Offer(const QString& package, const QString& metadata, const QString& message = QString());
  void AddAccount(const TLoginAccount& account);
  void ClearAccounts();
  void SetReportAnswer(const TReportAnswer& answer);
  // Packages are served from <folder>/<edition folder>/hvpack_N.zip; without a folder every
  // package request is answered 404.
  void SetPackageFolder(const QString& folder);
  QString PackageFolder() const;
  // <package folder>/<edition folder>/hvpack_<number>.zip, with its folder created.
  QString PackagePath(const QString& editionFolder, int number) const;

  // What "<archive>.sha256" answers (default: the archive's true sum).
  void SetChecksums(TChecksums checksums);
  // Whether Range requests are honoured (default); without, every file comes whole with 200.
  void SetRanges(bool honour);

  // Misbehaviour. A fault for a path (as requested, percent-decoded, without the query,
  // such as "/authuser.aspx") comes before the global one.
  void SetFault(const QByteArray& path, const TFault& fault);
  void SetGlobalFault(const TFault& fault);
  void ClearFaults();
  // Lets every transfer held by a stall fault send the rest of its body.
  void ReleaseStalled();
  // How many transfers are held by a stall fault right now.
  int StalledCount() const;

  // Every request received so far, oldest first.
  QList<TRecordedRequest> Requests() const;
  QList<TRecordedRequest> RequestsTo(const QByteArray& path) const;
  void ClearRequests();

private:
  struct TAnswer;
  void StartServer(std::unique_ptr<httplib::Server> server, int port, bool tls);
  void Handle(const httplib::Request& req, httplib::Response& res);
  TAnswer Answer(const TRecordedRequest& request, const std::optional<TFault>& fault);
  TAnswer PackageAnswer(const QByteArray& relativePath, const TRecordedRequest& request);
  QByteArray Sha256Of(const QString& file, const QString& version);
  std::optional<TFault> TakeFault(const QByteArray& path);
  // Waits up to ms or until the server stops; false when it stops.
  bool Sleep(int ms);
  void Send(httplib::Response& res, const TAnswer& answer, const std::optional<TFault>& fault);
  bool WaitWhileStalled();

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  bool FTls = false;
  bool FStopping = false;
  unsigned FReleaseGeneration = 0;
  int FStalled = 0;

  QString FChannel = "hvrelease";
  QMap<int, TCheckAnswer> FCheckAnswers;
  QList<TLoginAccount> FAccounts;
  TReportAnswer FReportAnswer;
  QString FPackageFolder;
  TChecksums FChecksums = TChecksums::Offered;
  bool FRanges = true;
  QMap<QString, QPair<QString, QByteArray>> FSums;  // file -> (version it was computed for, sum)
  QMap<QByteArray, TFault> FFaults;
  std::optional<TFault> FGlobalFault;
  QList<TRecordedRequest> FRequests;
};
