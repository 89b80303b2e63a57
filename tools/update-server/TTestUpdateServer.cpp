#include "TTestUpdateServer.h"
#include "UpdateServerText.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Content type of the XML answers; TAnswer starts with it and Error replaces it.
const char* const XmlType = "text/xml; charset=utf-8";

// Only SO_REUSEADDR: a port left in TIME_WAIT by an earlier run may be taken again, a port
// another socket listens on may not. (The library's default adds SO_REUSEPORT, with which a
// second server shares the port with a stale one and each answers part of the requests.)
void ExclusivePortOptions(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why 127.0.0.1:port cannot be bound with those options: the system's text, or empty.
std::string BindProblem(int port) {
  // Repeats the bind on a fresh socket with the same options only to obtain the system's error
  // text, which the library's bind does not return.
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) return std::strerror(errno);
  ExclusivePortOptions(sock);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool bound = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // errno is saved before close, which could change it.
  const int error = errno;
  close(sock);
  return bound ? std::string() : std::strerror(error);
}

// A strong validator of a file's version: size, change time and inode (a file replaced by a
// rename gets a new one even within the same instant).
QByteArray ETagOf(const QString& file) {
  struct stat st {};
  // A file that cannot be examined with stat gives an empty tag.
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
  // Three hex fields in quotes; for example, a 255-byte file starts "\"ff-". The nanosecond change
  // time makes a rewrite within the same second give a different tag.
  return "\"" + QByteArray::number(qlonglong(st.st_size), 16) + "-" +
         QByteArray::number(qlonglong(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, 16) + "-" +
         QByteArray::number(qulonglong(st.st_ino), 16) + "\"";
}

QByteArray HttpDate(const QDateTime& time) {
  // The C locale keeps day and month names in English, as HTTP dates need, whatever the machine's
  // locale.
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// "bytes=N-" or "bytes=N-M": First and Last (-1 when open); false for anything else (several
// ranges, suffix ranges), which the server answers whole.
bool ParseRange(const QByteArray& header, qint64& first, qint64& last) {
  // For example, "bytes=100-" gives first 100 and last -1, and "bytes=100-199" gives 100 and 199.
  // The suffix range "bytes=-500" and the reversed range "bytes=200-100" both return false.
  if (!header.startsWith("bytes=") || header.contains(',')) return false;
  const QList<QByteArray> parts = header.mid(6).trimmed().split('-');
  if (parts.size() != 2 || parts[0].trimmed().isEmpty()) return false;
  bool ok = false;
  first = parts[0].trimmed().toLongLong(&ok);
  if (!ok || first < 0) return false;
  last = -1;
  if (!parts[1].trimmed().isEmpty()) {
    last = parts[1].trimmed().toLongLong(&ok);
    if (!ok || last < first) return false;
  }
  return true;
}

}  // namespace

// An answer decided under the lock; its body goes out afterwards without it.
struct TTestUpdateServer::TAnswer {
  int Status = 200;
  std::string ContentType = XmlType;
  QByteArray Body;
  QString File;  // when set, the body is bytes First .. First + FileSize - 1 of this file
  qint64 First = 0;
  // In a 206 answer this is the length of the part sent, not of the whole file.
  qint64 FileSize = 0;
  std::vector<std::pair<std::string, std::string>> Headers;

  static TAnswer Xml(const QByteArray& body) {
    TAnswer a;
    a.Body = body;
    return a;
  }
  // Error answers carry an HTML page rather than XML.
  static TAnswer Error(int status) {
    TAnswer a;
    a.Status = status;
    a.ContentType = "text/html; charset=utf-8";
    a.Body = UpdateServerText::ErrorPage(status);
    return a;
  }
};

// Edition 0 always has an answer, which is the fallback for a check that names no known edition.
TTestUpdateServer::TTestUpdateServer() { FCheckAnswers.insert(0, TCheckAnswer{}); }

TTestUpdateServer::~TTestUpdateServer() { Stop(); }

void TTestUpdateServer::Start(int port) { StartServer(std::make_unique<httplib::Server>(), port, false); }

void TTestUpdateServer::StartTls(const QString& certFile, const QString& keyFile, int port) {
  const QByteArray cert = QFile::encodeName(certFile), key = QFile::encodeName(keyFile);
  // The certificate and key are loaded at construction, and is_valid reports whether that worked.
  auto server = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
  if (!server->is_valid())
    throw std::runtime_error("Test update server: cannot use the certificate " + cert.toStdString() + " with the key " +
                             key.toStdString());
  StartServer(std::move(server), port, true);
}

void TTestUpdateServer::StartServer(std::unique_ptr<httplib::Server> server, int port, bool tls) {
  // One running server per object; Stop must come before another Start.
  if (FServer) throw std::runtime_error("Test update server: already running");
  const httplib::Server::Handler handler = [this](const httplib::Request& req, httplib::Response& res) {
    Handle(req, res);
  };
  // Every method reaches Handle, so refused methods are still recorded; Answer turns everything
  // but GET and HEAD into 405.
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Delete(".*", handler);
  server->Patch(".*", handler);
  server->Options(".*", handler);
  // Idle keep-alive connections hold a server thread; a short wait keeps Stop quick.
  server->set_keep_alive_timeout(1);
  server->set_socket_options(ExclusivePortOptions);

  // Port 0 lets the library choose a free port and return it; a fixed port yields itself on
  // success and -1 on failure.
  const int bound =
      port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    // Only a fixed port can be probed again for the system's reason; a failure to pick any port
    // has no single port to try.
    const std::string reason = port == 0 ? std::string() : BindProblem(port);
    throw std::runtime_error("Test update server: cannot listen on 127.0.0.1:" + std::to_string(port) +
                             (reason.empty() ? std::string() : ": " + reason) +
                             (reason == std::strerror(EADDRINUSE) ? " (another program listens on that port)" : ""));
  }
  {
    // Set under the lock because BaseURL and the handler threads read these fields.
    std::lock_guard lock(FMutex);
    FStopping = false;
    FPort = bound;
    FTls = tls;
  }
  httplib::Server* raw = server.get();
  FServer = std::move(server);
  // Captures the raw pointer rather than this, so the thread uses only the server object, which
  // FServer keeps alive until Stop joins the thread.
  FThread = std::thread([raw] { raw->listen_after_bind(); });
  // The socket accepts connections already; wait until the accept loop runs, so that a
  // Stop right after Start cannot miss it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!raw->is_running()) {
    // Stop joins the thread and releases the server before the throw, so FServer is empty again
    // and Start can be retried.
    Stop();
    throw std::runtime_error("Test update server: the server did not start");
  }
}

void TTestUpdateServer::Stop() {
  if (!FServer) return;
  {
    std::lock_guard lock(FMutex);
    // Set under the lock and then notified, so every Sleep and WaitWhileStalled wakes and returns
    // false. Stalled transfers then end, which lets the library stop and the join finish.
    FStopping = true;
  }
  FChanged.notify_all();
  FServer->stop();
  if (FThread.joinable()) FThread.join();
  // Released only after the join, once no handler thread can still be using the server.
  FServer.reset();
}

bool TTestUpdateServer::IsRunning() const { return FServer && FServer->is_running(); }

QString TTestUpdateServer::BaseURL() const {
  std::lock_guard lock(FMutex);
  return QString("%1://127.0.0.1:%2/").arg(FTls ? "https" : "http").arg(FPort);
}

void TTestUpdateServer::SetChannel(const QString& channel) {
  std::lock_guard lock(FMutex);
  FChannel = channel;
}

QString TTestUpdateServer::Channel() const {
  std::lock_guard lock(FMutex);
  return FChannel;
}

void TTestUpdateServer::SetCheckAnswer(int edition, const TCheckAnswer& answer) {
  std::lock_guard lock(FMutex);
  FCheckAnswers.insert(edition, answer);
}

void TTestUpdateServer::Offer(const QString& package, const QString& metadata, const QString& message) {
  TCheckAnswer answer;
  answer.CurrentVer3 = package;
  answer.MetadataVer3 = metadata;
  // A null message leaves Message without a value, while an empty non-null string sets an empty
  // one.
  if (!message.isNull()) answer.Message = message;
  // Replaces edition 0's answer, which every edition without an answer of its own also receives.
  SetCheckAnswer(0, answer);
}

void TTestUpdateServer::AddAccount(const TLoginAccount& account) {
  std::lock_guard lock(FMutex);
  FAccounts.append(account);
}

void TTestUpdateServer::ClearAccounts() {
  std::lock_guard lock(FMutex);
  FAccounts.clear();
}

void TTestUpdateServer::SetReportAnswer(const TReportAnswer& answer) {
  std::lock_guard lock(FMutex);
  FReportAnswer = answer;
}

void TTestUpdateServer::SetPackageFolder(const QString& folder) {
  std::lock_guard lock(FMutex);
  FPackageFolder = folder;
}

QString TTestUpdateServer::PackageFolder() const {
  std::lock_guard lock(FMutex);
  return FPackageFolder;
}

QString TTestUpdateServer::PackagePath(const QString& editionFolder, int number) const {
  const QString folder = PackageFolder() + "/" + editionFolder;
  QDir().mkpath(folder);
  // For example, number 3 in edition folder "std" gives "<package folder>/std/hvpack_3.zip"; the
  // folder is created so a test can write the file at once.
  return folder + QString("/hvpack_%1.zip").arg(number);
}

void TTestUpdateServer::SetChecksums(TChecksums checksums) {
  std::lock_guard lock(FMutex);
  FChecksums = checksums;
}

void TTestUpdateServer::SetRanges(bool honour) {
  std::lock_guard lock(FMutex);
  FRanges = honour;
}

void TTestUpdateServer::SetFault(const QByteArray& path, const TFault& fault) {
  std::lock_guard lock(FMutex);
  FFaults.insert(path, fault);
}

void TTestUpdateServer::SetGlobalFault(const TFault& fault) {
  std::lock_guard lock(FMutex);
  FGlobalFault = fault;
}

void TTestUpdateServer::ClearFaults() {
  std::lock_guard lock(FMutex);
  FFaults.clear();
  FGlobalFault.reset();
}

void TTestUpdateServer::ReleaseStalled() {
  {
    std::lock_guard lock(FMutex);
    // Each release raises a generation counter. Every transfer stalled before this call sees a new
    // value and goes on, while a stall that begins later waits for the next release.
    ++FReleaseGeneration;
  }
  FChanged.notify_all();
}

int TTestUpdateServer::StalledCount() const {
  std::lock_guard lock(FMutex);
  return FStalled;
}

QList<TRecordedRequest> TTestUpdateServer::Requests() const {
  std::lock_guard lock(FMutex);
  return FRequests;
}

QList<TRecordedRequest> TTestUpdateServer::RequestsTo(const QByteArray& path) const {
  std::lock_guard lock(FMutex);
  QList<TRecordedRequest> result;
  for (const auto& r : FRequests)
    if (r.Path == path) result.append(r);
  return result;
}

void TTestUpdateServer::ClearRequests() {
  std::lock_guard lock(FMutex);
  FRequests.clear();
}

std::optional<TFault> TTestUpdateServer::TakeFault(const QByteArray& path) {
  // Called under FMutex from Handle. Returns the fault as it was and counts down a positive Times;
  // for example, Times 2 serves two requests and then sits at 0, which disables it. A negative
  // Times is never counted down.
  auto take = [](TFault& fault) {
    const TFault taken = fault;
    if (fault.Times > 0) --fault.Times;
    return taken;
  };
  auto it = FFaults.find(path);
  // A path fault that is used up falls through to the global fault.
  if (it != FFaults.end() && it->Times != 0) return take(*it);
  if (FGlobalFault && FGlobalFault->Times != 0) return take(*FGlobalFault);
  return std::nullopt;
}

void TTestUpdateServer::Handle(const httplib::Request& req, httplib::Response& res) {
  TRecordedRequest record;
  record.Method = QByteArray::fromStdString(req.method);
  record.Path = QByteArray::fromStdString(req.path);
  record.RemoteAddress = QByteArray::fromStdString(req.remote_addr);
  // Only target keeps the raw query text after "?"; path has it removed.
  const std::size_t mark = req.target.find('?');
  if (mark != std::string::npos) record.RawQuery = QByteArray::fromStdString(req.target.substr(mark + 1));
  record.Params = UpdateServerText::ParseQuery(record.RawQuery);
  for (const auto& [name, value] : req.headers)
    record.Headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
  // The library would cut any answer to a requested range by itself, whatever the status; this
  // server decides on ranges itself (If-Range, refusing them on demand).
  const_cast<httplib::Request&>(req).ranges.clear();

  std::optional<TFault> fault;
  TAnswer answer;
  {
    // Taking the fault, choosing the answer and recording the request form one locked step.
    // Requests() thus never shows a request without its status, and two concurrent requests cannot
    // both take a fault's last use.
    std::lock_guard lock(FMutex);
    fault = TakeFault(record.Path);
    answer = Answer(record, fault);
    record.Status = answer.Status;
    FRequests.append(record);
  }
  // The delay runs without the lock; Stop cuts it short, and the request then gets a bare 503
  // instead of its answer.
  if (fault && fault->DelayMs > 0 && !Sleep(fault->DelayMs)) {
    res.status = 503;
    return;
  }
  Send(res, answer, fault);
}

// Runs under FMutex.
TTestUpdateServer::TAnswer TTestUpdateServer::Answer(const TRecordedRequest& request,
                                                     const std::optional<TFault>& fault) {
  // A status fault replaces the whole answer, for any path and any method.
  if (fault && fault->Kind == TFault::TKind::Status) return TAnswer::Error(fault->Status);
  if (request.Method != "GET" && request.Method != "HEAD") return TAnswer::Error(405);

  TAnswer answer;
  const QByteArray channel = FChannel.toUtf8();
  // For example, with channel "beta" the check request is "/beta.aspx".
  if (request.Path == "/" + channel + ".aspx") {
    bool isNumber = false;
    const int edition = QString::fromUtf8(request.Param("id")).toInt(&isNumber);
    // A missing id, a non-numeric id or an edition without its own answer all fall back to edition
    // 0.
    const bool own = request.HasParam("id") && isNumber && FCheckAnswers.contains(edition);
    answer = TAnswer::Xml(UpdateServerText::CheckAnswerXml(FCheckAnswers.value(own ? edition : 0)));
  } else if (request.Path == "/authuser.aspx") {
    // An unknown account or a wrong password is no HTTP error for the web site: it answers
    // "no access" (level 0) for user 0.
    answer = TAnswer::Xml(UpdateServerText::LoginAnswerXml(QString("0"), QString("0")));
    if (request.HasParam("u") && request.HasParam("p")) {
      for (const auto& a : FAccounts)
        if (a.User == request.Param("u") && a.Password == request.Param("p")) {
          answer = TAnswer::Xml(UpdateServerText::LoginAnswerXml(a.Level, a.Id));
          break;
        }
    }
  } else if (request.Path == "/updateclientversion.aspx") {
    answer = TAnswer::Xml(UpdateServerText::ReportAnswerXml(FReportAnswer));
  } else if (request.Path.startsWith("/" + channel + "/")) {
    // Strips "/" + channel + "/", so "/beta/std/hvpack_3.zip" becomes "std/hvpack_3.zip".
    answer = PackageAnswer(request.Path.mid(channel.size() + 2), request);
  } else {
    answer = TAnswer::Error(404);
  }
  // A malformed-XML fault replaces whatever was chosen, even a 404 or 405, with a status-200 XML
  // answer.
  if (fault && fault->Kind == TFault::TKind::MalformedXml) answer = TAnswer::Xml(UpdateServerText::MalformedXml());
  return answer;
}

// Runs under FMutex. Only files below the package folder are served: no empty, "." or
// ".." parts, so a request can never reach outside it.
TTestUpdateServer::TAnswer TTestUpdateServer::PackageAnswer(const QByteArray& relativePath,
                                                            const TRecordedRequest& request) {
  // Without a package folder every package request is a 404.
  if (FPackageFolder.isEmpty()) return TAnswer::Error(404);
  const QList<QByteArray> parts = relativePath.split('/');
  for (const QByteArray& part : parts)
    if (part.isEmpty() || part == "." || part == ".." || part.contains('\\') || part.contains('\0'))
      return TAnswer::Error(404);
  const QFileInfo info(FPackageFolder + "/" + QString::fromUtf8(relativePath));
  // An existing checksum file on disk is served as is; otherwise a sum is made from the archive
  // beside it.
  if (!info.isFile() && relativePath.endsWith(".sha256")) {
    // chopped(7) removes ".sha256", leaving the archive's path.
    const QFileInfo archive(info.absoluteFilePath().chopped(7));
    if (!archive.isFile() || FChecksums == TChecksums::Missing) return TAnswer::Error(404);
    // The archive's ETag serves as its version, so the cached sum is recomputed only after the
    // archive changes.
    QByteArray sum = Sha256Of(archive.absoluteFilePath(), QString::fromLatin1(ETagOf(archive.absoluteFilePath())));
    // "wrong" hashes the hex text of the real sum again, giving a well-formed sum that does not
    // match the file.
    if (FChecksums == TChecksums::Wrong) sum = QCryptographicHash::hash(sum, QCryptographicHash::Sha256).toHex();
    // The sha256sum layout: the hex sum, two blanks and the file name.
    TAnswer answer = TAnswer::Xml(sum + "  " + archive.fileName().toUtf8() + "\n");
    answer.ContentType = "text/plain; charset=utf-8";
    return answer;
  }
  if (!info.isFile() || !info.isReadable()) return TAnswer::Error(404);
  TAnswer answer;
  // A package's signature (".minisig", as minisign writes it) lies beside its archive.
  const QString suffix = info.suffix().toLower();
  answer.ContentType = suffix == "zip"       ? "application/x-zip-compressed"
                       : suffix == "minisig" ? "text/plain; charset=utf-8"
                                             : "application/octet-stream";
  answer.File = info.absoluteFilePath();
  answer.FileSize = info.size();
  const QByteArray etag = ETagOf(answer.File), modified = HttpDate(info.lastModified());
  answer.Headers.emplace_back("ETag", etag.toStdString());
  answer.Headers.emplace_back("Last-Modified", modified.toStdString());
  // Without ranges there is no Accept-Ranges header, any Range header is ignored and the whole
  // file goes out with 200.
  if (!FRanges) return answer;
  answer.Headers.emplace_back("Accept-Ranges", "bytes");
  qint64 first = 0, last = -1;
  const QByteArray ifRange = request.Header("If-Range").trimmed();
  // An If-Range that matches neither the current ETag nor the date gets the whole file, as a
  // client with an outdated partial copy must start over.
  if (!ParseRange(request.Header("Range").trimmed(), first, last) ||
      (!ifRange.isEmpty() && ifRange != etag && ifRange != modified))
    return answer;
  const qint64 size = answer.FileSize;
  if (first >= size) {
    TAnswer refused = TAnswer::Error(416);
    refused.Headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return refused;
  }
  // For example, "bytes=900-2000" on 1000 bytes clamps last to 999 and sends 100 bytes from offset
  // 900, with "bytes 900-999/1000".
  if (last < 0 || last >= size) last = size - 1;
  answer.Status = 206;
  answer.First = first;
  answer.FileSize = last - first + 1;
  answer.Headers.emplace_back(
      "Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
  return answer;
}

// Runs under FMutex; a sum is computed once per version of a file.
QByteArray TTestUpdateServer::Sha256Of(const QString& file, const QString& version) {
  const auto known = FSums.constFind(file);
  // A cached sum counts only when its version matches the file's current one.
  if (known != FSums.constEnd() && known->first == version) return known->second;
  QFile f(file);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // An unreadable file gives 64 zeros, a well-formed sum that matches nothing, and is not cached.
  if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) return QByteArray(64, '0');
  const QByteArray sum = hash.result().toHex();
  FSums.insert(file, {version, sum});
  return sum;
}

bool TTestUpdateServer::Sleep(int ms) {
  std::unique_lock lock(FMutex);
  // True when the full time passed, false when Stop woke it early.
  return !FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStopping; });
}

bool TTestUpdateServer::WaitWhileStalled() {
  std::unique_lock lock(FMutex);
  // Counted so StalledCount lets a test wait until a transfer is held before it releases it.
  ++FStalled;
  const unsigned generation = FReleaseGeneration;
  // The generation is read under the same lock as the count, so only a ReleaseStalled after this
  // point releases this wait.
  FChanged.wait(lock, [&] { return FStopping || FReleaseGeneration != generation; });
  --FStalled;
  return !FStopping;
}

void TTestUpdateServer::Send(httplib::Response& res, const TAnswer& answer, const std::optional<TFault>& fault) {
  res.status = answer.Status;
  for (const auto& [name, value] : answer.Headers) res.set_header(name, value);
  struct TTransfer {
    QByteArray Body;
    std::unique_ptr<QFile> File;
    std::size_t Size = 0;
    qint64 First = 0;
    bool Stall = false;
    bool Break = false;
    std::size_t StallAt = 0;
    bool Stalled = false;
  };
  // Shared because the provider is kept as a copyable function and runs after Send returns; the
  // file stays open while any copy lives.
  auto transfer = std::make_shared<TTransfer>();
  transfer->Body = answer.Body;
  transfer->Size = std::size_t(answer.Body.size());
  if (!answer.File.isEmpty()) {
    transfer->File = std::make_unique<QFile>(answer.File);
    if (!transfer->File->open(QIODevice::ReadOnly)) {
      // A file that cannot be opened now replaces the planned answer, status included, with a 500
      // page.
      res.status = 500;
      res.set_content(UpdateServerText::ErrorPage(500).toStdString(), "text/html; charset=utf-8");
      return;
    }
    transfer->Size = std::size_t(answer.FileSize);
    transfer->First = answer.First;
  }
  // An empty body has no byte to hold back, so it goes out as empty content and no stall or break
  // applies.
  if (transfer->Size == 0) {
    res.set_content("", answer.ContentType);
    return;
  }
  // A stall beyond the body still holds its last byte back: the transfer must not complete.
  transfer->Stall = fault && fault->Kind == TFault::TKind::Stall;
  transfer->Break = fault && fault->Kind == TFault::TKind::Break;
  // For example, Size 10 with StallAfter 100 gives StallAt 9: nine bytes go out and the tenth
  // waits.
  transfer->StallAt = std::min(fault ? fault->StallAfter : 0, transfer->Size - 1);

  // A sized provider sends Content-Length and the bytes as they are (never compressed), so
  // the client sees exactly where the transfer stops.
  res.set_content_provider(transfer->Size, answer.ContentType,
                           [this, transfer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             // A break sends exactly StallAt bytes and then closes; a break_after
                             // of 0 sends the headers and no body.
                             if (transfer->Break && offset >= transfer->StallAt) return false;  // the connection closes
                             if (transfer->Stall && !transfer->Stalled && offset >= transfer->StallAt) {
                               transfer->Stalled = true;
                               // Stalled is set before waiting, so after a release the rest flows
                               // without stopping again.
                               if (!WaitWhileStalled()) return false;
                             }
                             // Chunks of at most 64 KiB bound the memory one call uses.
                             std::size_t n = std::min<std::size_t>(length, 64 * 1024);
                             // Before the stall or break point a chunk is cut to end exactly at
                             // StallAt, so the wait or close happens at that offset rather than
                             // after a full chunk.
                             if ((transfer->Stall && !transfer->Stalled) || transfer->Break)
                               n = std::min(n, transfer->StallAt - offset);
                             QByteArray chunk;
                             if (transfer->File) {
                               // Seeks on every call because the library supplies the offset;
                               // First shifts it into the requested range.
                               if (!transfer->File->seek(transfer->First + qint64(offset))) return false;
                               chunk = transfer->File->read(qint64(n));
                             } else {
                               chunk = transfer->Body.mid(qsizetype(offset), qsizetype(n));
                             }
                             // An empty chunk, as from a file shortened meanwhile, or a failed
                             // write ends the transfer.
                             return !chunk.isEmpty() && sink.write(chunk.constData(), std::size_t(chunk.size()));
                           });
}
