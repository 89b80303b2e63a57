#pragma once
#include <ibase.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>
#include "database/fb/TFbParamBlock.h"
#include "database/fb/TFbValue.h"
#include "database/fb/TFbVersion.h"

class TFbClientLibrary;
class TFbTransaction;

// Login values sent in the database parameter block.
struct TFbConnectParams {
  QString UserName;
  QString Password;
  QString RoleName;  // sent only when not empty
  QString CharSet;   // connection character set (lc_ctype)
  // Seconds to wait for the server's answer when attaching; 0 leaves the client library's
  // own wait (about three minutes).
  int ConnectTimeout = FbDefaultConnectTimeout;
};

// The program's connection to the medical database: where and how to attach, and the
// attachment itself. Transactions, statements, the services manager and the script
// executor work on its library and handle.
class TFbDatabase {
public:
  TFbDatabase() = default;
  ~TFbDatabase();  // closes, never raises
  TFbDatabase(const TFbDatabase&) = delete;
  TFbDatabase& operator=(const TFbDatabase&) = delete;

  const QString& DBName() const { return FDBName; }
  void SetDBName(const QString& name) { FDBName = name; }
  TFbConnectParams& ConnectParams() { return FConnectParams; }
  const TFbConnectParams& ConnectParams() const { return FConnectParams; }
  int SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(int dialect) { FSQLDialect = dialect; }
  const QString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(const QString& name) { FLibraryName = name; }

  // The parameter block Open sends: user, password, role (when not empty), character set
  // (when not empty), SQL dialect, connect timeout (when above 0). Raises ERangeError for a
  // value over 255 bytes.
  QByteArray ParamBlock() const;
  // Attaches; no effect when already connected. Raises EFbError with the server's message
  // followed by the database name tried.
  void Open();
  // Rolls back the transactions still active on it and detaches; no effect when closed.
  void Close();
  bool Connected() const { return FHandle != 0; }
  // Deletes the database file on the server and ends the attachment; the database must be
  // connected, and this the only attachment. Raises EFbError with the server's message.
  void Drop();

  // The client library named by LibraryName, loaded on first use.
  TFbClientLibrary& Library() const;
  // The attachment handle (0 when closed), for the services and the script executor.
  isc_db_handle* Handle() { return &FHandle; }
  // Changes with every Open: a statement handle of an earlier attachment is gone.
  unsigned AttachmentSerial() const { return FAttachment; }

  // The server's version (isc_info_firebird_version); needs a connection.
  TFbVersion ServerVersion();
  // The client library's version (the real Firebird version, not its compatibility numbers).
  TFbVersion ClientVersion() const;

  // The first column of the first row of a SELECT, NULL when there is no row.
  TFbValue QueryValue(const QString& sql);
  // All columns of the first row of a SELECT, empty when there is no row.
  std::vector<TFbValue> QueryRow(const QString& sql);
  // Runs one statement that returns no rows in its own transaction and commits it.
  void Execute(const QString& sql);
  // The attachments of this database without the server's own system attachments, read in
  // a fresh transaction each time (the monitoring tables hold one snapshot per transaction).
  int CountAttachments();

private:
  friend class TFbTransaction;
  void RequireConnected() const;
  // Runs a call of the client library on a copy of the attachment handle, off the event
  // loop's thread (TBlockingCall), and takes the handle back.
  void Blocking(const std::function<void(isc_db_handle* handle)>& call);
  // Rolls back every transaction still active on this attachment (before a detach or drop).
  void RollBackOpenTransactions();

  QString FDBName;
  TFbConnectParams FConnectParams{QString(), QString(), QString(), QStringLiteral("NONE")};
  int FSQLDialect = 3;
  QString FLibraryName = QStringLiteral("gds32.dll");
  isc_db_handle FHandle = 0;
  mutable TFbClientLibrary* FLibrary = nullptr;
  unsigned FAttachment = 0;                    // counts attachments, so statements know whether theirs still lives
  std::vector<TFbTransaction*> FTransactions;  // registered by TFbTransaction
};
