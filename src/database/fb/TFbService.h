#pragma once
#include <ibase.h>
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <functional>
#include <memory>
#include "database/fb/TFbParamBlock.h"

class TFbClientLibrary;
class TFbDatabase;

// Where and as whom the services manager is reached: always "<ServerName>:service_mgr"
// over the network, never the embedded engine (that would run the service inside this
// process, as this process's user).
struct TFbServiceParams {
  QString LibraryName = QStringLiteral("gds32.dll");  // as TFbClientLibrary::Load takes it
  QString ServerName;  // as SplitServicePath gives it: "dbhost", "127.0.0.1", "dbhost/3051"
  QString UserName;
  QString Password;
  int ConnectTimeout = FbDefaultConnectTimeout;  // seconds; 0 leaves the library's own wait
};

// The service parameters of a database connection: its client library, user and password,
// and the server of its connection string. DatabasePath receives the server-side path.
TFbServiceParams FbServiceParamsFor(const TFbDatabase& database, QString& databasePath);

// What a restore does with the database file; combine with |.
enum class TFbRestoreOptions : std::uint32_t {
  None = 0,
  Replace = isc_spb_res_replace,     // replace an existing file (none there: create it)
  CreateNewDB = isc_spb_res_create,  // create the file; an existing one is an error unless Replace
};
constexpr TFbRestoreOptions operator|(TFbRestoreOptions a, TFbRestoreOptions b) {
  return static_cast<TFbRestoreOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasOption(TFbRestoreOptions set, TFbRestoreOptions option) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(option)) != 0;
}

// File names are paths on the database server: the server reads and writes them.
struct TFbBackupRequest {
  QString DatabaseName;  // server-side path or alias
  QString BackupFile;    // one file, no volume size; an existing file is overwritten
  bool Verbose = false;  // without it the server reports nothing until the end
};

struct TFbRestoreRequest {
  QString BackupFile;
  QString DatabaseName;
  TFbRestoreOptions Options = TFbRestoreOptions::CreateNewDB;
  int PageSize = 8192;
  int PageBuffers = 0;  // 0: the server's default (nothing is sent)
  bool Verbose = false;
};

// One output line of a running service, without its line end. The reference is valid only
// during the call (copy it to keep it). The handler may process window events.
using TFbServiceLineHandler = std::function<void(const QString& line)>;
// Called when the server had no output for about a second, so that a caller can process
// window events during a long quiet run (a backup that is not verbose says nothing).
using TFbServiceWaitHandler = std::function<void()>;

// The services manager of a Firebird server: backup and restore with their output handed
// over line by line while they run, and the database properties requests of a forced
// shutdown and of bringing a database online. Every error carries the server's message
// (EFbError), whether the server refused the start or reported it while the service ran.
//
// Handlers run between two queries to the server, so they may re-enter the event loop;
// a request on the same object from inside a handler raises Exception (FbServiceBusy)
// instead of disturbing the run. The object must not be destroyed from inside a handler.
class TFbService {
public:
  explicit TFbService(TFbServiceParams params = {});
  ~TFbService();  // detaches, never raises
  TFbService(const TFbService&) = delete;
  TFbService& operator=(const TFbService&) = delete;

  TFbServiceParams& Params() { return FParams; }
  const TFbServiceParams& Params() const { return FParams; }
  // "<server>:service_mgr".
  QString ServiceName() const;

  // Attaches; no effect when attached. Raises Exception without a server name and EFbError
  // with the server's message followed by the service name tried.
  void Attach();
  // Detaches; no effect when detached. A service still running on the server goes on there.
  void Detach();
  // Detaches when attached; a refusal of the detach is dropped (for clean-up paths that must
  // not replace the error on its way).
  void DetachQuietly() noexcept;
  bool Attached() const { return FHandle != 0; }
  // True while a request of this object runs (seen from inside its handlers).
  bool Running() const { return FRunning; }

  // Each runs one request (attaching first when detached) and returns once the server says
  // the service has finished; its output lines reach OnLine in order. After an error (or an
  // exception from a handler) the object is detached.
  void Backup(const TFbBackupRequest& request, const TFbServiceLineHandler& onLine = {},
              const TFbServiceWaitHandler& onWait = {});
  void Restore(const TFbRestoreRequest& request, const TFbServiceLineHandler& onLine = {},
               const TFbServiceWaitHandler& onWait = {});
  // The legacy forced shutdown after WaitSeconds: every attachment is ended at once (for 0)
  // and only SYSDBA and the owner may attach until the database is brought online.
  void ShutdownDatabase(const QString& databaseName, int waitSeconds = 0);
  // Raises EFbError 335544835 (isc_bad_shutdown_mode) when the database is online already.
  void BringDatabaseOnline(const QString& databaseName);

  // The request blocks these send, for tests.
  static QByteArray BackupBlock(const TFbBackupRequest& request);
  static QByteArray RestoreBlock(const TFbRestoreRequest& request);

private:
  void Run(const QByteArray& block, const TFbServiceLineHandler& onLine, const TFbServiceWaitHandler& onWait);
  void ReadOutput(const TFbServiceLineHandler& onLine, const TFbServiceWaitHandler& onWait);
  // Runs a call of the client library on a copy of the service handle, off the event loop's
  // thread (TBlockingCall), and takes the handle back.
  void Blocking(const std::function<void(isc_svc_handle* handle)>& call);
  void DeliverLine(const char* text, int length, const TFbServiceLineHandler& onLine);

  TFbServiceParams FParams;
  TFbClientLibrary* FLibrary = nullptr;  // the library of the attachment
  isc_svc_handle FHandle = 0;
  bool FRunning = false;
  std::unique_ptr<char[]> FBuffer;  // one large reply buffer, kept between queries
  QString FLine;                    // the line handed over, reused
  QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};
