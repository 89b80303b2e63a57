#include "config/TDBParameters.h"
#include "database/ConnectionTexts.h"
#include "database/fb/TFbDatabase.h"
#include "libs/Utilities.h"

#include <gtest/gtest.h>
#include <QStringList>

TEST(ConnectionTexts, SplitConnectionText) {
  struct Case {
    const char* Text;
    TConnectionProtocol Protocol;
    const char* Server;
    const char* Path;
  };
  const Case cases[] = {
      {"127.0.0.1:C:\\GDBMED", ptTCP, "127.0.0.1", "C:\\GDBMED"},
      {"dbhost:/srv/db", ptTCP, "dbhost", "/srv/db"},
      {"srv:C:\\x@y", ptTCP, "srv", "C:\\x@y"},  // a late colon wins over "@"
      {"ab:c", ptTCP, "ab", "c"},                // colon at position 3
      {"C:\\GDB_COMMON", ptLocal, "127.0.0.1", "C:\\GDB_COMMON"},
      {"C:", ptLocal, "127.0.0.1", "C:"},
      {":x", ptLocal, "127.0.0.1", ":x"},
      {"server@DATA\\MED", ptSPX, "server", "DATA\\MED"},
      {"server@C:\\GDBMED", ptTCP, "server@C", "\\GDBMED"},  // the colon test comes first
      {"C:\\data@x", ptSPX, "C:\\data", "x"},                // a drive colon does not count
      {"\\\\SRV\\DATA\\MEDICAL.GDB", ptNamedPipe, "\\\\SRV", "\\\\SRV\\DATA\\MEDICAL.GDB"},
      {"\\\\SRV", ptNamedPipe, "\\\\SRV", "\\\\SRV"},
      {"/srv/db", ptLocal, "127.0.0.1", "/srv/db"},
      {"x", ptLocal, "127.0.0.1", ""},
      {"", ptLocal, "127.0.0.1", ""},
  };
  for (const Case& c : cases) {
    QString server = "old", path = "old";
    TConnectionProtocol protocol = ptSPX;
    SplitConnectionText(c.Text, server, path, protocol);
    EXPECT_EQ(protocol, c.Protocol) << c.Text;
    EXPECT_EQ(server.toStdString(), c.Server) << c.Text;
    EXPECT_EQ(path.toStdString(), c.Path) << c.Text;
  }
}

TEST(ConnectionTexts, ComposeConnectionTextIsTheInverse) {
  struct Case {
    const char* Server;
    const char* Path;
    TConnectionProtocol Protocol;
    const char* Expected;
  };
  const Case cases[] = {
      {"127.0.0.1", "C:\\GDBMED", ptTCP, "127.0.0.1:C:\\GDBMED\\"},
      {"127.0.0.1", "C:\\GDBMED\\", ptTCP, "127.0.0.1:C:\\GDBMED\\"},
      {"127.0.0.1", "C:\\GDBMED", ptLocal, "C:\\GDBMED\\"},
      {"dbhost", "/srv/db", ptTCP, "dbhost:/srv/db/"},
      {"server", "C:\\GDBMED", ptSPX, "server@C:\\GDBMED\\"},
      {"\\\\SRV", "\\\\SRV\\DATA", ptNamedPipe, "\\\\SRV\\DATA\\"},
      {"127.0.0.1", "", ptTCP, "127.0.0.1:"},
      {"127.0.0.1", "", ptLocal, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComposeConnectionText(c.Server, c.Path, c.Protocol).toStdString(), c.Expected) << c.Path;

  // Split, compose and split again give the same parts.
  for (const char* text : {"127.0.0.1:C:\\GDBMED\\", "server@DATA\\", "C:\\GDBMED\\", "\\\\SRV\\DATA\\"}) {
    QString server, path;
    TConnectionProtocol protocol;
    SplitConnectionText(text, server, path, protocol);
    EXPECT_EQ(ComposeConnectionText(server, path, protocol).toStdString(), text);
  }
}

TEST(ConnectionTexts, SplitServicePath) {
  struct Case {
    const char* Text;
    const char* Server;
    const char* Path;
  };
  const Case cases[] = {
      {"127.0.0.1:C:\\GDBMED\\medical.gdb", "127.0.0.1", "C:\\GDBMED\\medical.gdb"},
      {"dbhost:/srv/db/medical.fdb", "dbhost", "/srv/db/medical.fdb"},
      {"/srv/db/medical.fdb", "", "/srv/db/medical.fdb"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    QString server = "old", path = "old";
    SplitServicePath(c.Text, server, path);
    EXPECT_EQ(server.toStdString(), c.Server) << c.Text;
    EXPECT_EQ(path.toStdString(), c.Path) << c.Text;
  }
}

TEST(ConnectionTexts, LocalServerNames) {
  const QString addresses = GetLocalIPAddresses();
  const QString names = GetLocalServerNames();
  EXPECT_EQ(names, (addresses.isEmpty() ? QString() : addresses + ",") + "127.0.0.1,localhost");

  struct Case {
    QString Name;
    bool Local;
  };
  const Case cases[] = {{"127.0.0.1", true},      {"localhost", true},
                        {"LOCALHOST", false},     {"", false},
                        {"127.0.0", true},        {"10.254.254.254", addresses.contains("10.254.254.254")},
                        {"db.example.org", false}};
  for (const Case& c : cases) EXPECT_EQ(IsLocalServer(c.Name), c.Local) << c.Name.toStdString();
  for (const QString& a : addresses.split(',', Qt::SkipEmptyParts)) EXPECT_TRUE(IsLocalServer(a)) << a.toStdString();
}

TEST(ConnectionTexts, DatabaseFolderIsCutAfterTheLastSeparator) {
  struct Case {
    const char* Name;
    const char* Folder;
  };
  const Case cases[] = {{"127.0.0.1:C:\\GDBMED\\medical.gdb", "127.0.0.1:C:\\GDBMED\\"},
                        {"dbhost:/srv/db/medical.fdb", "dbhost:/srv/db/"},
                        {"srv:/a\\b/c", "srv:/a\\b/"},
                        {"127.0.0.1:medical.gdb", ""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ExtractDatabaseFolder(c.Name).toStdString(), c.Folder) << c.Name;
}

TEST(TDBParameters, StartsWithTheProgramsDefaults) {
  const TDBParameters p("no-such-client-library.so");
  EXPECT_EQ(p.Server, "127.0.0.1");
  EXPECT_EQ(p.Path, "");
  EXPECT_EQ(p.Database, "");
  EXPECT_EQ(p.UserName, "");
  EXPECT_EQ(p.Password, "");
  EXPECT_EQ(p.RoleName, "");
  EXPECT_EQ(p.Dialect, 1);
  EXPECT_EQ(p.Charset, "NONE");
  EXPECT_EQ(p.LibraryName, "no-such-client-library.so");  // not found anywhere: unchanged
}

TEST(TDBParameters, ConnectionString) {
  struct Case {
    const char* Server;
    const char* Path;
    const char* Expected;
  };
  const Case cases[] = {
      {"127.0.0.1", "C:\\GDBMED", "127.0.0.1:C:\\GDBMED\\medical.gdb"},
      {"127.0.0.1", "C:\\GDBMED\\", "127.0.0.1:C:\\GDBMED\\medical.gdb"},
      {"127.0.0.1", "/srv/db", "127.0.0.1:/srv/db/medical.gdb"},
      {"127.0.0.1", "/srv/db/", "127.0.0.1:/srv/db/medical.gdb"},
      {"127.0.0.1", "", "127.0.0.1:medical.gdb"},
  };
  TDBParameters p("gds32.dll");
  p.Database = "medical.gdb";
  for (const Case& c : cases) {
    p.Server = c.Server;
    p.Path = c.Path;
    EXPECT_EQ(p.GetConnectionString().toStdString(), c.Expected) << c.Path;
  }
}

TEST(TDBParameters, AssignToPutsEveryParameterIntoTheConnection) {
  TDBParameters p("/opt/firebird/lib/libfbclient.so.2");
  p.Server = "dbhost";
  p.Path = "/srv/db";
  p.Database = "medical.fdb";
  p.UserName = "HVUSER";
  p.Password = "secret";
  p.Dialect = 3;
  p.Charset = "WIN1252";
  TFbDatabase db;
  db.ConnectParams().RoleName = "LEFTOVER";
  p.AssignTo(&db);
  EXPECT_EQ(db.DBName(), "dbhost:/srv/db/medical.fdb");
  EXPECT_EQ(db.ConnectParams().UserName, "HVUSER");
  EXPECT_EQ(db.ConnectParams().Password, "secret");
  EXPECT_EQ(db.ConnectParams().RoleName, "");  // the role is always sent empty
  EXPECT_EQ(db.ConnectParams().CharSet, "WIN1252");
  EXPECT_EQ(db.SQLDialect(), 3);
  EXPECT_EQ(db.LibraryName(), "/opt/firebird/lib/libfbclient.so.2");

  p.AssignTo(nullptr);  // nothing to assign to: nothing happens
}
