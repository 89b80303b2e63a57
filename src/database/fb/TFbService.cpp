#include "database/fb/TFbService.h"
#include "Messages.h"
#include "database/ConnectionTexts.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbServiceBlock.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TBlockingCall.h"

namespace {
// The largest reply a query may ask for; a line never has to be split.
constexpr int ReplySize = 0xFFFF;
// How long a query waits for output before it answers "nothing yet", so that a quiet
// service still hands control back. The length bytes are required: without them the server
// ignores the item and the query blocks until the service ends.
constexpr char TimeoutItem[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
// One line of output per query: a line arrives as soon as the server has written it.
constexpr char LineRequest[] = {isc_info_svc_line};

// Clears a flag on every exit.
class TClearOnExit {
public:
  explicit TClearOnExit(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TClearOnExit() { FFlag = false; }
  TClearOnExit(const TClearOnExit&) = delete;
  TClearOnExit& operator=(const TClearOnExit&) = delete;

private:
  bool& FFlag;
};
}  // namespace

TFbServiceParams FbServiceParamsFor(const TFbDatabase& database, QString& databasePath) {
  TFbServiceParams params;
  SplitServicePath(database.DBName(), params.ServerName, databasePath);
  params.LibraryName = database.LibraryName();
  params.UserName = database.ConnectParams().UserName;
  params.Password = database.ConnectParams().Password;
  params.ConnectTimeout = database.ConnectParams().ConnectTimeout;
  return params;
}

TFbService::TFbService(TFbServiceParams params) : FParams(std::move(params)) {}

TFbService::~TFbService() { DetachQuietly(); }

QString TFbService::ServiceName() const { return FParams.ServerName + QStringLiteral(":service_mgr"); }

void TFbService::Attach() {
  if (Attached()) return;
  // A name without a server would load the embedded engine into this process.
  if (FParams.ServerName.isEmpty()) throw Exception(Msg::FbServiceNoServer);
  TFbParamBlock spb(QByteArray::fromRawData("\x02\x02", 2));  // isc_spb_version, isc_spb_current_version
  spb.AddString(isc_spb_user_name, FParams.UserName, "user_name");
  spb.AddString(isc_spb_password, FParams.Password, "password");
  spb.AddConnectTimeout(FParams.ConnectTimeout);
  auto& library = TFbClientLibrary::Load(FParams.LibraryName);
  const QString service = ServiceName();
  const QByteArray name = service.toUtf8();
  const QByteArray block = spb.Bytes();
  ISC_STATUS_ARRAY status = {};
  Blocking([&](isc_svc_handle* handle) {
    library.isc_service_attach(status, 0, name.constData(), handle, static_cast<unsigned short>(block.size()),
                               block.constData());
  });
  if (FbFailed(status)) throw EFbError::FromAttachStatus(library, status, service);
  FLibrary = &library;
}

void TFbService::Detach() {
  if (!Attached()) return;
  if (FRunning) throw Exception(Msg::FbServiceBusy);
  ISC_STATUS_ARRAY status = {};
  FLibrary->isc_service_detach(status, &FHandle);
  FHandle = 0;  // whatever the answer, the handle is of no further use
  FbCheck(*FLibrary, status);
}

void TFbService::DetachQuietly() noexcept {
  try {
    Detach();
  } catch (...) {
    // Nobody to tell; the handle is dropped anyway.
  }
}

QByteArray TFbService::BackupBlock(const TFbBackupRequest& request) {
  TFbServiceBlock block(isc_action_svc_backup);
  block.AddString(isc_spb_dbname, request.DatabaseName, "dbname");
  block.AddString(isc_spb_bkp_file, request.BackupFile, "bkp_file");
  if (request.Verbose) block.AddFlag(isc_spb_verbose);
  return block.Bytes();
}

QByteArray TFbService::RestoreBlock(const TFbRestoreRequest& request) {
  TFbServiceBlock block(isc_action_svc_restore);
  block.AddString(isc_spb_bkp_file, request.BackupFile, "bkp_file");
  block.AddString(isc_spb_dbname, request.DatabaseName, "dbname");
  block.AddInt(isc_spb_options, static_cast<std::uint32_t>(request.Options));
  block.AddInt(isc_spb_res_page_size, static_cast<std::uint32_t>(request.PageSize));
  if (request.PageBuffers > 0) block.AddInt(isc_spb_res_buffers, static_cast<std::uint32_t>(request.PageBuffers));
  if (request.Verbose) block.AddFlag(isc_spb_verbose);
  return block.Bytes();
}

void TFbService::Backup(const TFbBackupRequest& request, const TFbServiceLineHandler& onLine,
                        const TFbServiceWaitHandler& onWait) {
  Run(BackupBlock(request), onLine, onWait);
}

void TFbService::Restore(const TFbRestoreRequest& request, const TFbServiceLineHandler& onLine,
                         const TFbServiceWaitHandler& onWait) {
  Run(RestoreBlock(request), onLine, onWait);
}

void TFbService::ShutdownDatabase(const QString& databaseName, int waitSeconds) {
  TFbServiceBlock block(isc_action_svc_properties);
  block.AddString(isc_spb_dbname, databaseName, "dbname");
  block.AddInt(isc_spb_prp_shutdown_db, static_cast<std::uint32_t>(waitSeconds));
  Run(block.Bytes(), {}, {});
}

void TFbService::BringDatabaseOnline(const QString& databaseName) {
  TFbServiceBlock block(isc_action_svc_properties);
  block.AddString(isc_spb_dbname, databaseName, "dbname");
  block.AddInt(isc_spb_options, isc_spb_prp_db_online);
  Run(block.Bytes(), {}, {});
}

void TFbService::Run(const QByteArray& block, const TFbServiceLineHandler& onLine,
                     const TFbServiceWaitHandler& onWait) {
  if (FRunning) throw Exception(Msg::FbServiceBusy);
  if (block.size() > 0xFFFF) throw ERangeError(Format(Msg::FbServiceParamTooLongFmt, {"request"}));
  Attach();
  TClearOnExit running(FRunning);
  try {
    auto& library = *FLibrary;
    ISC_STATUS_ARRAY status = {};
    Blocking([&](isc_svc_handle* handle) {
      library.isc_service_start(status, handle, nullptr, static_cast<unsigned short>(block.size()), block.constData());
    });
    // Property requests are refused here; a backup or restore reports its errors later.
    FbCheck(*FLibrary, status);
    ReadOutput(onLine, onWait);
  } catch (...) {
    // After an error the server still counts the service as running on this attachment
    // ("Service is currently busy") until its output is gone; a handler that gave up left
    // it running, and the server finishes it on its own. Either way the attachment is let
    // go; the next request attaches afresh.
    ISC_STATUS_ARRAY ignored = {};
    FLibrary->isc_service_detach(ignored, &FHandle);
    FHandle = 0;
    throw;
  }
}

void TFbService::ReadOutput(const TFbServiceLineHandler& onLine, const TFbServiceWaitHandler& onWait) {
  auto& library = *FLibrary;
  if (!FBuffer) FBuffer = std::make_unique<char[]>(ReplySize);
  char* const reply = FBuffer.get();
  const char* const end = reply + ReplySize;
  for (;;) {
    ISC_STATUS_ARRAY status = {};
    Blocking([&](isc_svc_handle* handle) {
      library.isc_service_query(status, handle, nullptr, sizeof TimeoutItem, TimeoutItem, sizeof LineRequest,
                                LineRequest, ReplySize, reply);
    });
    if (FbFailed(status)) throw EFbError::FromStatus(library, status);
    // [isc_info_svc_line][len:2][text], possibly the markers "timed out" or "not ready",
    // then isc_info_end. No text and no marker: the service has ended.
    int length = -1;
    bool waiting = false;
    for (const char* p = reply; p < end && *p != isc_info_end;) {
      if (*p == isc_info_svc_line) {
        if (end - p < 3) throw Exception(Msg::FbServiceBadReply);
        length = static_cast<int>(library.isc_vax_integer(p + 1, 2));
        if (length < 0 || length > end - p - 3) throw Exception(Msg::FbServiceBadReply);
        if (length > 0) DeliverLine(p + 3, length, onLine);
        p += 3 + length;
      } else if (*p == isc_info_svc_timeout || *p == isc_info_data_not_ready) {
        waiting = true;
        ++p;
      } else if (*p == isc_info_truncated) {
        ++p;  // cannot happen with one line per reply of this size
      } else {
        throw Exception(Msg::FbServiceBadReply);
      }
    }
    if (length < 0) throw Exception(Msg::FbServiceBadReply);
    if (length == 0 && !waiting) return;
    if (length == 0 && onWait) onWait();
  }
}

void TFbService::Blocking(const std::function<void(isc_svc_handle* handle)>& call) {
  isc_svc_handle handle = FHandle;
  TBlockingCall::Run([&] { call(&handle); });
  FHandle = handle;
}

void TFbService::DeliverLine(const char* text, int length, const TFbServiceLineHandler& onLine) {
  if (!onLine) return;
  // The server puts a blank where the line feed was.
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  // Decoded into the same string each time: once it has grown, a line costs no allocation
  // (unless the handler kept a copy of the previous one).
  FLine.resize(length);
  FDecoder.resetState();
  const QChar* decodedEnd = FDecoder.appendToBuffer(FLine.data(), QByteArrayView(text, length));
  if (FDecoder.hasError()) {
    for (int i = 0; i < length; ++i) FLine[i] = QChar(static_cast<unsigned char>(text[i]));  // Latin-1
  } else {
    FLine.truncate(decodedEnd - FLine.constData());
  }
  onLine(FLine);
}
