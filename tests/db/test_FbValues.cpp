// Values of every column type come back from the real server exactly as stored.
#include <gtest/gtest.h>
#include <time.h>
#include "TTestDatabase.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbStatement.h"
#include "database/fb/TFbTransaction.h"
#include "platform/Exception.h"

namespace {
// One table per case: column type, literal inserted, expected AsString text and expected kind.
struct TTypeCase {
  const char* Type;
  const char* Literal;
  const char* Text;  // AsString
  TFbValue::TKind Kind;
};

// NUMERIC and DECIMAL come back as the Integer kind with the decimal point placed by AsString.
// CHAR is padded to its length in characters ('ab' in CHAR(5) gives "ab   "). A TIME written with
// four fraction digits reads back with milliseconds (.1230 gives .123). A NULL of any type reads
// as the Null kind with empty text.
const TTypeCase TypeCases[] = {
    {"SMALLINT", "-32768", "-32768", TFbValue::TKind::Integer},
    {"INTEGER", "2147483647", "2147483647", TFbValue::TKind::Integer},
    {"BIGINT", "-9223372036854775807", "-9223372036854775807", TFbValue::TKind::Integer},
    {"NUMERIC(18,4)", "12345678901234.5678", "12345678901234.5678", TFbValue::TKind::Integer},
    {"NUMERIC(18,4)", "-0.0001", "-0.0001", TFbValue::TKind::Integer},
    {"DECIMAL(9,2)", "-1234567.89", "-1234567.89", TFbValue::TKind::Integer},
    {"NUMERIC(4,1)", "-12.5", "-12.5", TFbValue::TKind::Integer},
    {"DOUBLE PRECISION", "1.5", "1.5", TFbValue::TKind::Double},
    {"CHAR(5)", "'ab'", "ab   ", TFbValue::TKind::Text},
    {"CHAR(3) CHARACTER SET UTF8", "'äö'", "äö ", TFbValue::TKind::Text},
    {"VARCHAR(20)", "'Zürich  '", "Zürich  ", TFbValue::TKind::Text},
    {"VARCHAR(20)", "''", "", TFbValue::TKind::Text},
    {"DATE", "'2026-02-28'", "2026-02-28", TFbValue::TKind::Date},
    {"DATE", "'1858-11-16'", "1858-11-16", TFbValue::TKind::Date},
    {"TIME", "'13:45:07.1230'", "13:45:07.123", TFbValue::TKind::Time},
    {"TIMESTAMP", "'1999-12-31 23:59:59.9990'", "1999-12-31 23:59:59.999", TFbValue::TKind::Timestamp},
    // An hour that local time skips in spring in much of Europe: the stored value stays.
    {"TIMESTAMP", "'2026-03-29 02:30:00'", "2026-03-29 02:30:00", TFbValue::TKind::Timestamp},
    {"INTEGER", "NULL", "", TFbValue::TKind::Null},
    {"VARCHAR(10)", "NULL", "", TFbValue::TKind::Null},
    {"TIMESTAMP", "NULL", "", TFbValue::TKind::Null},
};
}  // namespace

// Local time of a zone with summer time while a test runs, so a value in the skipped hour
// would show any shift through local time.
class TScopedTimeZone {
public:
  // Remembers whether TZ was set and its value before changing it. tzset makes the C library take
  // up the new zone.
  explicit TScopedTimeZone(const char* zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  // Restores the earlier TZ, or unsets it when there was none, and calls tzset again so later
  // tests see the old zone.
  ~TScopedTimeZone() {
    if (FHad)
      qputenv("TZ", FOld);
    else
      qunsetenv("TZ");
    tzset();
  }

private:
  bool FHad;
  QByteArray FOld;
};

class FbValuesTest : public TDatabaseTest {};

TEST_F(FbValuesTest, EachTypeReadsBackExactlyFromATable) {
  TScopedTimeZone zone("Europe/Berlin");
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  int n = 0;
  for (const auto& c : TypeCases) {
    SCOPED_TRACE(std::string(c.Type) + " " + c.Literal);
    // Every case gets a table of its own (T_1, T_2, …) because the same type occurs in several
    // cases.
    const QString table = QStringLiteral("T_%1").arg(++n);
    db.Execute(QStringLiteral("CREATE TABLE %1 (V %2)").arg(table, QString::fromUtf8(c.Type)));
    db.Execute(QStringLiteral("INSERT INTO %1 (V) VALUES (%2)").arg(table, QString::fromUtf8(c.Literal)));
    const TFbValue v = db.QueryValue(QStringLiteral("SELECT V FROM %1").arg(table));
    EXPECT_EQ(v.Kind(), c.Kind);
    EXPECT_EQ(v.AsString(), QString::fromUtf8(c.Text));
    EXPECT_EQ(v.IsNull(), c.Kind == TFbValue::TKind::Null);
  }
}

TEST_F(FbValuesTest, NumbersConvertWithoutLoss) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  const auto row = db.QueryRow(QStringLiteral(
      "SELECT CAST(-32768 AS SMALLINT), CAST(-2147483648 AS INTEGER), CAST(9223372036854775807 AS BIGINT), "
      "CAST(-1234567.89 AS DECIMAL(9,2)), CAST(2.5 AS NUMERIC(18,4)), CAST('  42 ' AS VARCHAR(10)) "
      "FROM RDB$DATABASE"));
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(row[0].AsInteger(), -32768);
  EXPECT_EQ(row[1].AsInteger(), -2147483647 - 1);
  EXPECT_EQ(row[2].AsInt64(), 9223372036854775807LL);
  // A BIGINT beyond the 32-bit range throws in AsInteger instead of being cut off.
  EXPECT_THROW(row[2].AsInteger(), Exception);  // out of the 32-bit range
  EXPECT_DOUBLE_EQ(row[3].AsDouble(), -1234567.89);
  // DECIMAL(9,2) is held as a scaled integer with scale -2.
  EXPECT_EQ(row[3].Scale(), -2);
  EXPECT_EQ(row[4].AsInteger(), 3);  // 2.5 rounds away from zero
  // The blanks around '  42 ' are ignored when the text is converted to a number.
  EXPECT_EQ(row[5].AsInteger(), 42);
}

TEST_F(FbValuesTest, DatesAndTimesConvertToDateTime) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  const auto row =
      db.QueryRow(QStringLiteral("SELECT CAST('2026-02-28' AS DATE), CAST('13:45:07.1230' AS TIME), "
                                 "CAST('1999-12-31 23:59:59.9990' AS TIMESTAMP) FROM RDB$DATABASE"));
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].AsDate(), QDate(2026, 2, 28));
  EXPECT_EQ(row[1].AsTime(), QTime(13, 45, 7, 123));
  EXPECT_EQ(row[2].AsDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)));
}

TEST_F(FbValuesTest, NullRefusesNumericConversion) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  const TFbValue v = db.QueryValue(QStringLiteral("SELECT CAST(NULL AS INTEGER) FROM RDB$DATABASE"));
  EXPECT_TRUE(v.IsNull());
  // A NULL reads as an empty QString, but numeric conversion throws with its own message.
  EXPECT_EQ(v.AsString(), QString());
  try {
    (void)v.AsInteger();
    FAIL() << "NULL converted to an integer";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot convert NULL to integer"));
  }
}

TEST_F(FbValuesTest, MedicalFixtureRowAndEmptyResults) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  const auto row = db.QueryRow(QStringLiteral("select version_id,a_2 from user_registered"));
  ASSERT_EQ(row.size(), 2u);
  // The fixture row holds version '7.9' and 120 in a_2.
  EXPECT_EQ(row[0].AsString(), QStringLiteral("7.9"));
  EXPECT_EQ(row[1].AsInteger(), 120);
  // No row gives an empty QueryRow and a NULL QueryValue.
  EXPECT_TRUE(db.QueryRow(QStringLiteral("select a_2 from user_registered where 1=0")).empty());
  EXPECT_TRUE(db.QueryValue(QStringLiteral("select a_2 from user_registered where 1=0")).IsNull());
}

TEST_F(FbValuesTest, StatementFetchesEveryRowWithNamesAndCounts) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  TFbTransaction tr(db);
  tr.Start();
  TFbStatement st(db, tr);
  st.Prepare(QStringLiteral("SELECT update_number AS NR, installed, install_date FROM user_updates ORDER BY 1"));
  EXPECT_EQ(st.StatementType(), isc_info_sql_stmt_select);
  ASSERT_EQ(st.FieldCount(), 3);
  EXPECT_EQ(st.FieldName(0), QStringLiteral("NR"));
  st.Execute();
  QList<int> numbers;
  while (st.Fetch()) numbers << st.Field(0).AsInteger();
  EXPECT_EQ(numbers, (QList<int>{119, 120}));
  EXPECT_FALSE(st.Fetch());

  // The same statement object is prepared again for an UPDATE. RowsAffected 2 counts both fixture
  // rows.
  st.Prepare(QStringLiteral("UPDATE user_updates SET installed = 0"));
  st.Execute();
  EXPECT_EQ(st.RowsAffected(), 2);
  // RETURNING delivers its value as a row that is read with Fetch.
  st.Prepare(QStringLiteral("INSERT INTO user_updates (update_number) VALUES (121) RETURNING update_number"));
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Field(0).AsInteger(), 121);
  tr.Commit();
}

TEST_F(FbValuesTest, BlobTextReadsBack) {
  TFbDatabase db;
  Db().Configure(db);
  db.Open();
  db.Execute(QStringLiteral("CREATE TABLE T_BLOB (B BLOB SUB_TYPE TEXT)"));
  QString big;
  // 4000 pieces of "line N;" give more than 12000 characters. The first 12000 are stored as a
  // string literal into the text blob and must read back unchanged.
  for (int i = 0; i < 4000; ++i) big += QStringLiteral("line %1;").arg(i);
  db.Execute(QStringLiteral("INSERT INTO T_BLOB VALUES ('%1')").arg(big.left(12000)));
  EXPECT_EQ(db.QueryValue(QStringLiteral("SELECT B FROM T_BLOB")).AsString(), big.left(12000));
}
