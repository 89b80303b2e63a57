/*
 * Wraps one DSQL statement of the client library. PrepareBytes allocates the handle once per
 * attachment, prepares the text and reads the statement type, and Describe points each output
 * column at its own buffer and indicator. Execute then either opens a cursor or, for an executable
 * procedure with outputs, holds one row; Fetch turns each row into TFbValue items in FRow, reading
 * blobs whole, and Close ends the cursor. The handle is tied to the database's attachment serial,
 * so a handle from an earlier attachment is never freed or closed. Calls go Prepare, Execute, then
 * Fetch.
 */
#include "database/fb/TFbStatement.h"
#include <cstring>
#include "Messages.h"
#include "database/fb/EFbError.h"
#include "database/fb/TFbClientLibrary.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TBlockingCall.h"

namespace {
XSQLDA* Sqlda(std::vector<char>& buffer) { return reinterpret_cast<XSQLDA*>(buffer.data()); }
const XSQLDA* Sqlda(const std::vector<char>& buffer) { return reinterpret_cast<const XSQLDA*>(buffer.data()); }

// Zero-filled room for at least one column; sqln tells the library how many XSQLVARs it may fill,
// while sqld later gives the statement's real count.
void AllocateSqlda(std::vector<char>& buffer, int columns) {
  const int n = columns < 1 ? 1 : columns;
  buffer.assign(XSQLDA_LENGTH(n), 0);
  Sqlda(buffer)->version = SQLDA_VERSION1;
  Sqlda(buffer)->sqln = static_cast<ISC_SHORT>(n);
}

// Days between the Firebird date origin (1858-11-17) and the Julian day number.
constexpr qint64 JulianDayOfDateZero = 2400001;

// Day 1 gives Julian day 2400002, which is 1858-11-18.
QDate DecodeDate(ISC_DATE d) { return QDate::fromJulianDay(d + JulianDayOfDateZero); }
// ISC_TIME counts ten-thousandths of a second, so dividing by 10 gives milliseconds and drops the
// last digit; 36000000 becomes 3600000 ms, 01:00:00.
QTime DecodeTime(ISC_TIME t) {
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / (ISC_TIME_SECONDS_PRECISION / 1000)));
}

// CHAR of a multi-byte character set comes padded to its byte length; keep the column's
// own number of characters.
QByteArray TrimCharPadding(QByteArray bytes, int charsetId, int byteLength) {
  // Only ids 4 and 3 count as multi-byte; any other id returns the bytes untouched.
  int bytesPerChar = 1;
  if (charsetId == 4)
    bytesPerChar = 4;  // UTF8
  else if (charsetId == 3)
    bytesPerChar = 3;  // UNICODE_FSS
  if (bytesPerChar == 1) return bytes;
  const int chars = byteLength / bytesPerChar;
  int count = 0;
  // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx).
  for (char c : bytes)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  // CHAR(2) in UTF8 has byteLength 8, so chars is 2; "ab" followed by six blanks loses all six
  // blanks, while a blank inside the column's own two characters stays.
  while (count > chars && !bytes.isEmpty() && bytes.back() == ' ') {
    bytes.chop(1);
    --count;
  }
  return bytes;
}
}  // namespace

TFbStatement::TFbStatement(TFbDatabase& database, TFbTransaction& transaction)
    : FDatabase(database), FTransaction(transaction) {}

TFbStatement::~TFbStatement() {
  // Detaching frees a statement; only one of the current attachment is still there to free.
  if (FHandle && FDatabase.Connected() && FAttachment == FDatabase.AttachmentSerial()) {
    ISC_STATUS_ARRAY status = {};
    FDatabase.Library().isc_dsql_free_statement(status, &FHandle, DSQL_drop);
  }
}

void TFbStatement::RequirePrepared() const {
  if (!FPrepared) throw Exception(Msg::FbStatementNotPrepared);
}

void TFbStatement::Prepare(const QString& sql, int dialect) { PrepareBytes(sql.toUtf8(), dialect); }

void TFbStatement::PrepareBytes(const QByteArray& text, int dialect) {
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  // No cursor of the previous text may stay open on a reused handle.
  Close();
  FPrepared = false;
  FRow.clear();
  // A handle from an earlier attachment is forgotten, not freed, so that a new one is allocated
  // below.
  if (FHandle && FAttachment != FDatabase.AttachmentSerial()) FHandle = 0;
  const bool allocate = !FHandle;
  isc_db_handle database = *FDatabase.Handle();
  isc_tr_handle transaction = *FTransaction.Handle();
  // A dialect of 0 or less means the database's own dialect.
  const auto sqlDialect = static_cast<unsigned short>(dialect > 0 ? dialect : FDatabase.SQLDialect());
  // The first describe has room for 16 columns; a wider result is described again below.
  AllocateSqlda(FSqldaBuffer, 16);
  XSQLDA* sqlda = Sqlda(FSqldaBuffer);
  const char items[] = {isc_info_sql_stmt_type, isc_info_end};
  char buffer[16] = {};
  // One trip off the event loop's thread for the lot; the first failure ends it.
  Blocking([&](isc_stmt_handle* handle) {
    // Each call returns nonzero on failure, leaving the reason in status for FbCheck after the
    // trip.
    if (allocate && library.isc_dsql_allocate_statement(status, &database, handle)) return;
    if (library.isc_dsql_prepare(status, &transaction, handle, 0, text.constData(), sqlDialect, sqlda)) return;
    library.isc_dsql_sql_info(status, handle, sizeof items, items, sizeof buffer, buffer);
  });
  // The serial is recorded as soon as a handle exists, even when prepare then failed, so the
  // destructor can still free it.
  if (allocate && FHandle) FAttachment = FDatabase.AttachmentSerial();
  FbCheck(library, status);
  const int columns = Sqlda(FSqldaBuffer)->sqld;
  // Prepare sets sqld to the real column count even when sqln is smaller; with 20 columns the
  // XSQLDA is rebuilt for 20 and described again.
  if (columns > Sqlda(FSqldaBuffer)->sqln) {
    AllocateSqlda(FSqldaBuffer, columns);
    library.isc_dsql_describe(status, &FHandle, SQLDA_VERSION1, Sqlda(FSqldaBuffer));
    FbCheck(library, status);
  }
  // The reply is [isc_info_sql_stmt_type][len:2][value]. Without that code the type stays 0, so
  // Execute neither opens a cursor nor holds a singleton row.
  FType = buffer[0] == isc_info_sql_stmt_type
              ? library.isc_vax_integer(buffer + 3, library.isc_vax_integer(buffer + 1, 2))
              : 0;
  Describe();
  FPrepared = true;
}

// Works on a copy of FHandle inside the blocking call and stores it back afterwards, so a handle
// set by an allocate is kept.
void TFbStatement::Blocking(const std::function<void(isc_stmt_handle* handle)>& call) {
  isc_stmt_handle handle = FHandle;
  TBlockingCall::Run([&] { call(&handle); });
  FHandle = handle;
}

// The XSQLDA keeps pointers into FBuffers and FIndicators, so they must not be resized until the
// next Describe.
void TFbStatement::Describe() {
  XSQLDA* da = Sqlda(FSqldaBuffer);
  FBuffers.assign(da->sqld, {});
  FIndicators.assign(da->sqld, 0);
  for (int i = 0; i < da->sqld; ++i) {
    XSQLVAR& var = da->sqlvar[i];
    // Room for the value, the length word of a VARCHAR, and 8-byte alignment.
    const std::size_t bytes = static_cast<std::size_t>(var.sqllen) + sizeof(short) + 8;
    // With sqllen 10 this gives 10 + 2 + 8 = 20 bytes, so 20 / 8 + 1 = 3 elements.
    FBuffers[i].assign(bytes / 8 + 1, 0);
    var.sqldata = reinterpret_cast<ISC_SCHAR*>(FBuffers[i].data());
    var.sqlind = &FIndicators[i];
    // The low bit makes the library fill sqlind, which ReadColumn tests; ReadColumn masks the bit
    // off again with & ~1.
    var.sqltype |= 1;  // every column may be NULL
  }
}

void TFbStatement::Execute() {
  RequirePrepared();
  Close();
  FRow.clear();
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  isc_tr_handle transaction = *FTransaction.Handle();
  XSQLDA* sqlda = Sqlda(FSqldaBuffer);
  // An EXECUTE PROCEDURE with outputs returns its one row at once into the XSQLDA through
  // isc_dsql_execute2; no cursor is opened, and Fetch hands the row over once.
  const bool singleton = FType == isc_info_sql_stmt_exec_procedure && sqlda->sqld > 0;
  Blocking([&](isc_stmt_handle* handle) {
    if (singleton)
      library.isc_dsql_execute2(status, &transaction, handle, SQLDA_VERSION1, nullptr, sqlda);
    else
      library.isc_dsql_execute(status, &transaction, handle, SQLDA_VERSION1, nullptr);
  });
  FbCheck(library, status);
  if (singleton) {
    FSingletonPending = true;
    return;
  }
  // Only SELECT types with columns open a cursor; for any other statement Fetch returns false.
  FCursorOpen =
      Sqlda(FSqldaBuffer)->sqld > 0 && (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd);
}

bool TFbStatement::Fetch() {
  RequirePrepared();
  if (FSingletonPending) {
    FSingletonPending = false;
    ReadRow();
    return true;
  }
  if (!FCursorOpen) return false;
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  ISC_STATUS result = 0;
  XSQLDA* sqlda = Sqlda(FSqldaBuffer);
  Blocking([&](isc_stmt_handle* handle) { result = library.isc_dsql_fetch(status, handle, SQLDA_VERSION1, sqlda); });
  // 100 is the end-of-cursor result; the cursor is closed and the row cleared, so later Fetch
  // calls return false.
  if (result == 100) {
    Close();
    FRow.clear();
    return false;
  }
  FbCheck(library, status);
  ReadRow();
  return true;
}

void TFbStatement::Close() {
  // A pending singleton row is dropped even when no cursor is open.
  FSingletonPending = false;
  if (!FCursorOpen) return;
  FCursorOpen = false;
  if (FAttachment != FDatabase.AttachmentSerial() || !FDatabase.Connected()) return;  // gone with its attachment
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  library.isc_dsql_free_statement(status, &FHandle, DSQL_close);
  // Ending the transaction already closed the cursor on the server; that is no error.
  if (FbFailed(status) && status[1] != isc_dsql_cursor_close_err) FbCheck(library, status);
}

int TFbStatement::FieldCount() const {
  RequirePrepared();
  return Sqlda(FSqldaBuffer)->sqld;
}

QString TFbStatement::FieldName(int index) const {
  // FieldCount also requires a prepared statement, so an unprepared one raises
  // FbStatementNotPrepared before the range check.
  if (index < 0 || index >= FieldCount()) throw Exception(Format(Msg::FbFieldIndexFmt, {index, FieldCount()}));
  const XSQLVAR& var = Sqlda(FSqldaBuffer)->sqlvar[index];
  return QString::fromUtf8(var.aliasname, var.aliasname_length);
}

const TFbValue& TFbStatement::Field(int index) const {
  // The range is the current row, which is empty before the first Fetch and after the last.
  if (index < 0 || index >= static_cast<int>(FRow.size()))
    throw Exception(Format(Msg::FbFieldIndexFmt, {index, static_cast<int>(FRow.size())}));
  return FRow[index];
}

void TFbStatement::ReadRow() {
  const XSQLDA* da = Sqlda(FSqldaBuffer);
  // The row is built aside and then moved in, so a column that raises leaves the previous FRow as
  // it was.
  std::vector<TFbValue> row;
  row.reserve(da->sqld);
  for (int i = 0; i < da->sqld; ++i) row.push_back(ReadColumn(da->sqlvar[i]));
  FRow = std::move(row);
}

TFbValue TFbStatement::ReadColumn(const XSQLVAR& var) const {
  // A negative indicator means NULL, and the data buffer is not read.
  if (*var.sqlind < 0) return TFbValue();
  const char* data = var.sqldata;
  // memcpy reads the value whatever the buffer's alignment.
  auto read = [data](auto value) {
    std::memcpy(&value, data, sizeof value);
    return value;
  };
  switch (var.sqltype & ~1) {
    case SQL_TEXT:
      // The low byte of the subtype is the character set id that the padding trim needs.
      return TFbValue::Text(TrimCharPadding(QByteArray(data, var.sqllen), var.sqlsubtype & 0xFF, var.sqllen));
    case SQL_VARYING: {
      const short length = read(short());
      // The length word is clamped to 0..sqllen: -1 gives 0, and 300 with sqllen 100 gives 100.
      const int safe = length < 0 ? 0 : (length > var.sqllen ? var.sqllen : length);
      return TFbValue::Text(QByteArray(data + sizeof(short), safe));
    }
    // The scale goes along with the raw integer; a NUMERIC 12.34 arrives as 1234 with scale -2.
    case SQL_SHORT: return TFbValue::Integer(read(std::int16_t()), var.sqlscale);
    case SQL_LONG: return TFbValue::Integer(read(std::int32_t()), var.sqlscale);
    case SQL_INT64: return TFbValue::Integer(read(std::int64_t()), var.sqlscale);
    case SQL_FLOAT: return TFbValue::Double(read(float()));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFbValue::Double(read(double()));
    case SQL_TYPE_DATE: return TFbValue::Date(DecodeDate(read(ISC_DATE())));
    case SQL_TYPE_TIME: return TFbValue::Time(DecodeTime(read(ISC_TIME())));
    case SQL_TIMESTAMP: {
      const auto ts = read(ISC_TIMESTAMP());
      return TFbValue::Timestamp(DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN: return TFbValue::Boolean(read(char()) != 0);
    // The blob id is resolved at once into its bytes, through the statement's transaction.
    case SQL_BLOB: return TFbValue::Blob(ReadBlob(read(ISC_QUAD())));
    case SQL_NULL: return TFbValue();
    default: throw Exception(Format(Msg::FbUnsupportedTypeFmt, {var.sqltype & ~1}));
  }
}

QByteArray TFbStatement::ReadBlob(const ISC_QUAD& id) const {
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  isc_blob_handle blob = 0;
  ISC_QUAD blobId = id;
  library.isc_open_blob2(status, FDatabase.Handle(), FTransaction.Handle(), &blob, &blobId, 0, nullptr);
  FbCheck(library, status);
  QByteArray bytes;
  // isc_segment marks a partial segment and is appended like a full one.
  char segment[16384];
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS result = library.isc_get_segment(status, &blob, &length, sizeof segment, segment);
    if (result == isc_segstr_eof) break;
    // The error is taken before the blob is closed, and the close's own status is ignored, so the
    // first error is the one raised.
    if (result != 0 && result != isc_segment) {
      const EFbError error = EFbError::FromStatus(library, status);
      ISC_STATUS_ARRAY ignored = {};
      library.isc_close_blob(ignored, &blob);
      throw error;
    }
    bytes.append(segment, length);
  }
  library.isc_close_blob(status, &blob);
  FbCheck(library, status);
  return bytes;
}

std::int64_t TFbStatement::RowsAffected() const {
  RequirePrepared();
  auto& library = FDatabase.Library();
  ISC_STATUS_ARRAY status = {};
  const char items[] = {isc_info_sql_records, isc_info_end};
  char buffer[64] = {};
  // A copy of the handle, because the method is const.
  isc_stmt_handle handle = FHandle;
  library.isc_dsql_sql_info(status, &handle, sizeof items, items, sizeof buffer, buffer);
  FbCheck(library, status);
  if (buffer[0] != isc_info_sql_records) return 0;
  // Sub-items [code][len:2][value] for select, insert, update and delete counts.
  std::int64_t total = 0;
  // Skips the three bytes of the [isc_info_sql_records][len:2] header.
  const char* p = buffer + 3;
  const char* end = buffer + sizeof buffer;
  while (p + 3 <= end && *p != isc_info_end) {
    const char code = *p;
    const int length = library.isc_vax_integer(p + 1, 2);
    if (p + 3 + length > end) break;
    const std::int64_t value = library.isc_vax_integer(p + 3, static_cast<short>(length));
    // A SELECT sums only its select count, and any other type sums every count but that one; an
    // UPDATE that reports 5 updated and 5 selected gives 5.
    if (FType == isc_info_sql_stmt_select ? code == isc_info_req_select_count : code != isc_info_req_select_count)
      total += value;
    p += 3 + length;
  }
  return total;
}
