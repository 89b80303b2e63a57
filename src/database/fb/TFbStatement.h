#pragma once
#include <ibase.h>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "database/fb/TFbValue.h"

class TFbDatabase;
class TFbTransaction;

// One DSQL statement: prepare, execute, fetch rows of typed values. Statements without
// input parameters; values go into the SQL text.
class TFbStatement {
public:
  TFbStatement(TFbDatabase& database, TFbTransaction& transaction);
  ~TFbStatement();  // frees the statement, never raises
  TFbStatement(const TFbStatement&) = delete;
  TFbStatement& operator=(const TFbStatement&) = delete;

  // Prepares in the given SQL dialect (0: the database's).
  void Prepare(const QString& sql, int dialect = 0);
  // The same with the statement's bytes as they stand, in the connection's character set.
  void PrepareBytes(const QByteArray& sql, int dialect = 0);
  // The statement type of isc_info_sql_stmt_type (1 select, 2 insert, 5 DDL, 8 procedure...).
  int StatementType() const { return FType; }
  // Runs the statement; a SELECT opens its cursor, an EXECUTE PROCEDURE or a statement with
  // RETURNING delivers its one row to the first Fetch.
  void Execute();
  bool Fetch();  // the next row into Row(); false after the last
  void Close();  // closes an open cursor

  int FieldCount() const;
  QString FieldName(int index) const;  // the alias as the select list names it
  const TFbValue& Field(int index) const;
  const std::vector<TFbValue>& Row() const { return FRow; }
  // Rows inserted, updated, deleted or selected by the last execution.
  std::int64_t RowsAffected() const;
  isc_stmt_handle* Handle() { return &FHandle; }

private:
  struct TColumn;
  void RequirePrepared() const;
  // Runs calls of the client library on a copy of the statement handle, off the event loop's
  // thread (TBlockingCall), and takes the handle back.
  void Blocking(const std::function<void(isc_stmt_handle* handle)>& call);
  void Describe();
  void ReadRow();
  TFbValue ReadColumn(const XSQLVAR& var) const;
  QByteArray ReadBlob(const ISC_QUAD& id) const;

  TFbDatabase& FDatabase;
  TFbTransaction& FTransaction;
  isc_stmt_handle FHandle = 0;
  unsigned FAttachment = 0;  // the database's attachment the handle belongs to
  bool FPrepared = false;
  bool FCursorOpen = false;
  bool FSingletonPending = false;
  int FType = 0;
  std::vector<char> FSqldaBuffer;                   // the output XSQLDA
  std::vector<std::vector<std::int64_t>> FBuffers;  // one aligned data buffer per column
  std::vector<short> FIndicators;
  std::vector<TFbValue> FRow;
};
