// The parameter block of the connection test, byte for byte.
#include "database/TestConnection.h"
#include "database/fb/TFbDatabase.h"
#include "database/fb/TFbParamBlock.h"
#include <gtest/gtest.h>

// A byte literal with its embedded zero bytes.
template <std::size_t N>
QByteArray Bytes(const char (&s)[N]) { return QByteArray(s, N - 1); }

TEST(TestConnectionBlock, ClustersAreBuiltExactly) {
  struct TCase {
    const char* Name;
    QString User, Password, Role;
    QByteArray Bytes;
  };
  const TCase cases[] = {
      {"user and password", "SYSDBA", "masterkey", "",
       Bytes("\x01\x1c\x06SYSDBA\x1d\x09masterkey")},
      {"empty password is a zero-length cluster", "SYSDBA", "", "", Bytes("\x01\x1c\x06SYSDBA\x1d\x00")},
      {"role only when given", "u", "p", "RECEPTION", Bytes("\x01\x1c\x01u\x1d\x01p\x3c\x09RECEPTION")},
      {"empty user", "", "", "", Bytes("\x01\x1c\x00\x1d\x00")},
      {"texts as UTF-8 bytes", "u", "Grüße", "", Bytes("\x01\x1c\x01u\x1d\x07Gr\xc3\xbc\xc3\x9f" "e")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BuildTestConnectionBlock(c.User, c.Password, c.Role).toHex(' '), c.Bytes.toHex(' '));
  }
}

TEST(TestConnectionBlock, ValueOver255BytesIsARangeError) {
  const QString max(255, QLatin1Char('x'));
  EXPECT_EQ(BuildTestConnectionBlock(QStringLiteral("u"), max, QString()).size(), 1 + 3 + 2 + 255);
  EXPECT_THROW(BuildTestConnectionBlock(QStringLiteral("u"), max + QLatin1Char('x'), QString()), ERangeError);
  EXPECT_THROW(BuildTestConnectionBlock(QString(256, QLatin1Char('u')), QString(), QString()), ERangeError);
  // 128 two-byte characters are 256 bytes.
  EXPECT_THROW(BuildTestConnectionBlock(QStringLiteral("u"), QString(), QString(128, QChar(0xE9))), ERangeError);
}

TEST(FbDatabaseBlock, CarriesCharacterSetAndDialect) {
  TFbDatabase db;
  db.ConnectParams().UserName = QStringLiteral("SYSDBA");
  db.ConnectParams().Password = QStringLiteral("pw");
  // The default: lc_ctype NONE, dialect 3, no role cluster.
  EXPECT_EQ(db.ParamBlock(), Bytes("\x01\x1c\x06SYSDBA\x1d\x02pw\x30\x04NONE\x3f\x04\x03\x00\x00\x00"));
  db.ConnectParams().RoleName = QStringLiteral("R");
  db.ConnectParams().CharSet = QString();
  db.SetSQLDialect(1);
  EXPECT_EQ(db.ParamBlock(), Bytes("\x01\x1c\x06SYSDBA\x1d\x02pw\x3c\x01R\x3f\x04\x01\x00\x00\x00"));
  db.ConnectParams().Password = QString(300, QLatin1Char('p'));
  EXPECT_THROW(db.ParamBlock(), ERangeError);
}
