// The parameter block of the connection test, byte for byte.
#include <gtest/gtest.h>
#include "database/TestConnection.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbParamBlock.h"

// A byte literal with its embedded zero bytes.
template <std::size_t N>
QByteArray Bytes(const char (&s)[N]) {
  // N counts the literal's closing zero, so N - 1 keeps every byte, embedded zeros included, that
  // a plain const char* conversion would cut off.
  return QByteArray(s, N - 1);
}

// isc_dpb_connect_timeout with 15 seconds, which every attachment sends by default.
#define Timeout15 "\x39\x04\x0f\x00\x00\x00"

TEST(TestConnectionBlock, ClustersAreBuiltExactly) {
  struct TCase {
    const char* Name;
    QString User, Password, Role;
    QByteArray Bytes;
  };
  // Each value is a tag byte, a length byte and the bytes, as "SYSDBA" with length 6 shows; an
  // empty value keeps its cluster with length 0, while an empty role drops its cluster.
  const TCase cases[] = {
      {"user and password", "SYSDBA", "masterkey", "", Bytes("\x01\x1c\x06SYSDBA\x1d\x09masterkey" Timeout15)},
      {"empty password is a zero-length cluster", "SYSDBA", "", "", Bytes("\x01\x1c\x06SYSDBA\x1d\x00" Timeout15)},
      {"role only when given", "u", "p", "RECEPTION", Bytes("\x01\x1c\x01u\x1d\x01p\x3c\x09RECEPTION" Timeout15)},
      {"empty user", "", "", "", Bytes("\x01\x1c\x00\x1d\x00" Timeout15)},
      {"texts as UTF-8 bytes", "u", "Grüße", "",
       Bytes("\x01\x1c\x01u\x1d\x07Gr\xc3\xbc\xc3\x9f"
             "e" Timeout15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Comparing hex text with blanks makes a mismatch show which bytes differ.
    EXPECT_EQ(BuildTestConnectionBlock(c.User, c.Password, c.Role).toHex(' '), c.Bytes.toHex(' '));
  }
  // Another wait, and none (the client library's own).
  EXPECT_EQ(BuildTestConnectionBlock("u", "p", "", 5), Bytes("\x01\x1c\x01u\x1d\x01p\x39\x04\x05\x00\x00\x00"));
  // A wait of 0 leaves the timeout cluster out entirely.
  EXPECT_EQ(BuildTestConnectionBlock("u", "p", "", 0), Bytes("\x01\x1c\x01u\x1d\x01p"));
}

TEST(TestConnectionBlock, ValueOver255BytesIsARangeError) {
  const QString max(255, QLatin1Char('x'));
  // The size traces the block: 1 leading byte, 3 for tag, length and "u", 2 plus 255 for the
  // password and 6 for the timeout, so one length byte caps a value at 255 bytes.
  EXPECT_EQ(BuildTestConnectionBlock(QStringLiteral("u"), max, QString()).size(), 1 + 3 + 2 + 255 + 6);
  EXPECT_THROW(BuildTestConnectionBlock(QStringLiteral("u"), max + QLatin1Char('x'), QString()), ERangeError);
  // The same cap holds for the user, counted in UTF-8 bytes.
  EXPECT_THROW(BuildTestConnectionBlock(QString(256, QLatin1Char('u')), QString(), QString()), ERangeError);
  // 128 two-byte characters are 256 bytes.
  EXPECT_THROW(BuildTestConnectionBlock(QStringLiteral("u"), QString(), QString(128, QChar(0xE9))), ERangeError);
}

TEST(FbDatabaseBlock, CarriesCharacterSetAndDialect) {
  TFbDatabase db;
  db.ConnectParams().UserName = QStringLiteral("SYSDBA");
  db.ConnectParams().Password = QStringLiteral("pw");
  // The default: lc_ctype NONE, dialect 3, no role cluster, a connect timeout of 15 s.
  EXPECT_EQ(db.ParamBlock(), Bytes("\x01\x1c\x06SYSDBA\x1d\x02pw\x30\x04NONE\x3f\x04\x03\x00\x00\x00" Timeout15));
  db.ConnectParams().RoleName = QStringLiteral("R");
  // An empty CharSet drops its cluster; the role, dialect 1 and the 5 s timeout then show in the
  // block.
  db.ConnectParams().CharSet = QString();
  db.SetSQLDialect(1);
  db.ConnectParams().ConnectTimeout = 5;
  EXPECT_EQ(db.ParamBlock(),
            Bytes("\x01\x1c\x06SYSDBA\x1d\x02pw\x3c\x01R\x3f\x04\x01\x00\x00\x00\x39\x04\x05\x00\x00\x00"));
  db.ConnectParams().Password = QString(300, QLatin1Char('p'));
  // The 255-byte cap raises here too.
  EXPECT_THROW(db.ParamBlock(), ERangeError);
}
