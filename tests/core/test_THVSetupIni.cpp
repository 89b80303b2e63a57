/*
 * Checks that THVSetupIni reads the product's setup file into public fields when it is
 * constructed. When the file or a key is absent, it uses defaults. It reads integers and splits
 * the NetPathMed and NetPathMaster texts into server, path and protocol. It also deciphers the two
 * stored passwords. Construction raises Exception when the master password does not decipher or
 * LastUpdate is not an integer, and ConstructionError turns that into text. WriteProgramValues is
 * checked to change only its own keys, store the medical password scrambled and leave the file
 * readable by its owner only.
 */
#include "OpenSslTool.h"
#include "TempDir.h"
#include "config/THVSetupIni.h"
#include "libs/AESCryptographic.h"
#include "platform/Exception.h"
#include "platform/TIniFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {
// Writing raw bytes lets each test choose the exact line breaks and encoding. An ASSERT inside
// this void helper ends only the helper, not the calling test.
void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The message construction raised, or "" when it did not.
std::string ConstructionError(const QString& name, bool useDefaults) {
  // The object is built only to see whether it raises, so a successful construction yields "" and
  // the object is thrown away.
  try {
    THVSetupIni ini(name, useDefaults);
  } catch (const Exception& e) {
    return e.Message().toStdString();
  }
  return "";
}

// The product's form of the master password: AES-128 under the credential key, upper-case hex.
QByteArray MasterForm(const QByteArray& plain) { return OpenSslEcb(CredentialKey(), plain, true).toHex().toUpper(); }
}  // namespace

TEST(THVSetupIni, AMissingFileGivesTheProductsDefaults) {
  TTestEnvironment env;
  const THVSetupIni ini(env.File("hvsetup.ini"), true);
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.FileName, env.File("hvsetup.ini"));
  EXPECT_TRUE(ini.UseDefaults);
  EXPECT_EQ(ini.LastUpdate, 0);
  EXPECT_EQ(ini.NetPath, "C:\\GDB_COMMON");
  EXPECT_EQ(ini.NetBEUIPath, "C:\\GDB_COMMON");
  EXPECT_EQ(ini.Folders, QStringList({"UPDATEPATH=updates", "DATAPATH=data", "REPORTPATH=rpts", "INIPATH=ini"}));
  EXPECT_EQ(ini.LibraryName, "gds32.dll");
  EXPECT_EQ(ini.Dialect, 1);
  EXPECT_EQ(ini.Charset, "NONE");
  EXPECT_EQ(ini.PollInterval, 30);
  EXPECT_EQ(ini.ID, -1);
  EXPECT_EQ(ini.DBNameMedical, "medical.gdb");
  EXPECT_EQ(ini.DBNameDocument, "docimage.gdb");
  EXPECT_EQ(ini.DBNameMaster, "MASTER.FDB");
  EXPECT_EQ(ini.UsrMed, "HVUSER");
  EXPECT_EQ(ini.PwdMed, "quillbaro");
  EXPECT_EQ(ini.UsrMaster, "MASTER_USER");
  EXPECT_EQ(ini.PwdMaster, "halvmaster");
  EXPECT_EQ(ini.MasterServer, "127.0.0.1");
  EXPECT_EQ(ini.MasterPath, "");
  // An empty MasterPath gives the local protocol, while the medical path, which has a drive after
  // the server, gives TCP.
  EXPECT_EQ(ini.MasterProtocol, ptLocal);
  EXPECT_EQ(ini.MedicalServer, "127.0.0.1");
  EXPECT_EQ(ini.MedicalPath, "C:\\GDBMED");
  EXPECT_EQ(ini.MedicalProtocol, ptTCP);
  EXPECT_EQ(ini.GetCommonFolder(), "C:\\GDB_COMMON\\");
  EXPECT_EQ(ini.GetMedicalPath(), "C:\\GDBMED\\");
  EXPECT_EQ(ini.GetMedicalConnectionText(false), "127.0.0.1:C:\\GDBMED\\");
  EXPECT_EQ(ini.GetMedicalConnectionText(true), "127.0.0.1:C:\\GDBMED\\medical.gdb");
}

TEST(THVSetupIni, TheBuiltInMasterPasswordIsTheProductsEncipheredForm) {
  // The default deciphers with the real tool too, so the stored form is plain AES-128-ECB.
  EXPECT_EQ(OpenSslEcb(CredentialKey(), QByteArray::fromHex("46F83C287CE0B19A173BDE56A4F836F4"), false), "halvmaster");
  EXPECT_EQ(THVSetupIni::DefaultMasterPassword(), "halvmaster");
  EXPECT_EQ(THVSetupIni::DefaultMedicalPassword(), "quillbaro");
}

// Without defaults, absent string keys come back empty. The integer keys and the database file
// names keep their defaults, as the later checks show.
TEST(THVSetupIni, WithoutDefaultsAbsentKeysAreEmpty) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  // Without defaults an absent PwdMaster does not decipher: construction fails.
  EXPECT_EQ(ConstructionError(name, false), "Invalid input data");

  // A valid enciphered PwdMaster must be present, or construction raises before any field can be
  // checked.
  WriteBytes(name, "[IB]\r\nPwdMaster=" + MasterForm("m") + "\r\n");
  const THVSetupIni ini(name, false);
  EXPECT_TRUE(ini.Exists());
  EXPECT_EQ(ini.NetPath, "");
  EXPECT_EQ(ini.NetBEUIPath, "");
  EXPECT_EQ(ini.Folders, QStringList({"UPDATEPATH=", "DATAPATH=", "REPORTPATH=", "INIPATH="}));
  EXPECT_EQ(ini.LibraryName, "");
  EXPECT_EQ(ini.Charset, "");
  EXPECT_EQ(ini.UsrMed, "");
  EXPECT_EQ(ini.PwdMed, "");
  EXPECT_EQ(ini.UsrMaster, "");
  EXPECT_EQ(ini.PwdMaster, "m");
  EXPECT_EQ(ini.Dialect, 1);  // the integer and file-name defaults hold either way
  EXPECT_EQ(ini.PollInterval, 30);
  EXPECT_EQ(ini.ID, -1);
  EXPECT_EQ(ini.DBNameMedical, "medical.gdb");
  EXPECT_EQ(ini.DBNameDocument, "docimage.gdb");
  EXPECT_EQ(ini.DBNameMaster, "MASTER.FDB");
  EXPECT_EQ(ini.MedicalServer, "127.0.0.1");
  EXPECT_EQ(ini.MedicalPath, "");
  // With no medical path, the protocol falls back to local while the server keeps its default.
  EXPECT_EQ(ini.MedicalProtocol, ptLocal);
  EXPECT_EQ(ini.GetCommonFolder(), "");
  EXPECT_EQ(ini.GetMedicalConnectionText(false), "");
}

// Section names are spelled differently from the other tests ([update], [System], [IB]), so the
// reader must ignore case. PollInterval "0x10" is read as hexadecimal, giving 16.
TEST(THVSetupIni, ReadsTheProductsFile) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  WriteBytes(name,
             "[update]\r\nlastupdate=20240131\r\n"
             "[System]\r\nNetPath=\\\\FILESRV\\HV\r\nNetBEUIPath=X:\\HV\r\nUpdatePath=upd\r\nDataPath=dat\r\n"
             "ReportPath=rep\r\nIniPath=cfg\r\nLibrary=fbclient.dll\r\nDialect=3\r\nCharset=WIN1252\r\nID=7\r\n"
             "[IB]\r\nNetPathMaster=master@SYS\\MASTER\r\nPollInterval=0x10\r\nDBNameMedical=MED.FDB\r\n"
             "DBNameDocument=DOC.FDB\r\nDBNameMaster=M.FDB\r\nUsrMed=SYSDBA\r\nPwdMed=" +
                 ScramblePassword("vaultS\xE9") + "\r\nUsrMaster=MASTER\r\nPwdMaster=" + MasterForm("Secret-15-bytes") +
                 "\r\nNetPathMed=dbhost:/srv/db\r\n");
  const THVSetupIni ini(name, true);
  EXPECT_EQ(ini.LastUpdate, 20240131);
  EXPECT_EQ(ini.NetPath, "\\\\FILESRV\\HV");
  EXPECT_EQ(ini.NetBEUIPath, "X:\\HV");
  EXPECT_EQ(ini.Folders, QStringList({"UPDATEPATH=upd", "DATAPATH=dat", "REPORTPATH=rep", "INIPATH=cfg"}));
  EXPECT_EQ(ini.LibraryName, "fbclient.dll");
  EXPECT_EQ(ini.Dialect, 3);
  EXPECT_EQ(ini.Charset, "WIN1252");
  EXPECT_EQ(ini.ID, 7);
  EXPECT_EQ(ini.PollInterval, 16);
  // "master@SYS\MASTER" splits at the '@' into server "master" and path "SYS\MASTER" and selects
  // SPX.
  EXPECT_EQ(ini.MasterServer, "master");
  EXPECT_EQ(ini.MasterPath, "SYS\\MASTER");
  EXPECT_EQ(ini.MasterProtocol, ptSPX);
  EXPECT_EQ(ini.DBNameMedical, "MED.FDB");
  EXPECT_EQ(ini.DBNameDocument, "DOC.FDB");
  EXPECT_EQ(ini.DBNameMaster, "M.FDB");
  EXPECT_EQ(ini.UsrMed, "SYSDBA");
  EXPECT_EQ(ini.PwdMed, QString::fromUtf8("vaultSé"));  // scrambled 'v' is a no-break space: kept
  EXPECT_EQ(ini.UsrMaster, "MASTER");
  EXPECT_EQ(ini.PwdMaster, "Secret-15-bytes");
  // "dbhost:/srv/db" splits at the colon into server and path and selects TCP. The separator
  // GetMedicalPath adds is a slash here, but a backslash for "C:\GDBMED".
  EXPECT_EQ(ini.MedicalProtocol, ptTCP);
  EXPECT_EQ(ini.GetCommonFolder(), "\\\\FILESRV\\HV\\");
  EXPECT_EQ(ini.GetMedicalPath(), "/srv/db/");
  EXPECT_EQ(ini.GetMedicalConnectionText(true), "dbhost:/srv/db/MED.FDB");
}

// Each NetPathMed form selects a protocol. "server:path" gives TCP, a bare drive path gives local,
// a UNC path gives a named pipe whose server is its first component, and "server@path" gives SPX.
// For the local and named-pipe forms the connection text is the path alone.
TEST(THVSetupIni, MedicalConnectionTexts) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  struct Case {
    const char* NetPathMed;
    TConnectionProtocol Protocol;
    const char* Server;
    const char* Path;
    const char* Text;
  };
  const Case cases[] = {
      {"127.0.0.1:C:\\GDBMED", ptTCP, "127.0.0.1", "C:\\GDBMED", "127.0.0.1:C:\\GDBMED\\"},
      {"C:\\GDBMED", ptLocal, "127.0.0.1", "C:\\GDBMED", "C:\\GDBMED\\"},
      {"\\\\SRV\\DATA", ptNamedPipe, "\\\\SRV", "\\\\SRV\\DATA", "\\\\SRV\\DATA\\"},
      {"srv@DATA\\MED\\", ptSPX, "srv", "DATA\\MED\\", "srv@DATA\\MED\\"},
      {"", ptLocal, "127.0.0.1", "", ""},  // present but empty: no default
  };
  for (const Case& c : cases) {
    WriteBytes(name, QByteArray("[IB]\r\nNetPathMed=") + c.NetPathMed + "\r\n");
    const THVSetupIni ini(name, true);
    EXPECT_EQ(ini.MedicalProtocol, c.Protocol) << c.NetPathMed;
    EXPECT_EQ(ini.MedicalServer.toStdString(), c.Server) << c.NetPathMed;
    EXPECT_EQ(ini.MedicalPath.toStdString(), c.Path) << c.NetPathMed;
    EXPECT_EQ(ini.GetMedicalConnectionText(false).toStdString(), c.Text) << c.NetPathMed;
    EXPECT_EQ(ini.GetMedicalConnectionText(true).toStdString(), std::string(c.Text) + "medical.gdb") << c.NetPathMed;
    EXPECT_EQ(ini.GetCommonFolder(), "C:\\GDB_COMMON\\");  // no [SYSTEM] section
  }
}

// Dialect and ID are written with the same text. Every case expecting 1 is one where the text is
// refused: no case reads a real 1, so those same cases expect ID's default of -1. Decimal and "0x"
// hex are read and blanks trimmed, but "3.0" is refused.
TEST(THVSetupIni, IntegerKeys) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  struct Case {
    const char* Dialect;
    int Expected;
  };
  const Case cases[] = {{"3", 3}, {"0x3", 3}, {"three", 1}, {"", 1}, {"3.0", 1}, {" 3 ", 3}};
  for (const Case& c : cases) {
    WriteBytes(name, QByteArray("[SYSTEM]\r\nDialect=") + c.Dialect + "\r\nID=" + c.Dialect + "\r\n");
    const THVSetupIni ini(name, true);
    EXPECT_EQ(ini.Dialect, c.Expected) << c.Dialect;
    EXPECT_EQ(ini.ID, c.Expected == 1 ? -1 : c.Expected) << c.Dialect;
  }
}

// LastUpdate holds 64 bits, so 123456789012 (above the 32-bit range) is read. Unlike Dialect, a
// text that is not an integer raises, quoting the text, instead of falling back; this includes a
// number too large for 64 bits.
TEST(THVSetupIni, LastUpdateMustBeAWholeNumber) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  struct Case {
    const char* Text;
    qint64 Value;
    const char* Error;
  };
  const Case cases[] = {
      {"123456789012", 123456789012, ""},
      {"0x10", 16, ""},
      {"-1", -1, ""},
      {"abc", 0, "'abc' is not a valid integer value"},
      {"", 0, "'' is not a valid integer value"},
      {"12.5", 0, "'12.5' is not a valid integer value"},
      {"99999999999999999999", 0, "'99999999999999999999' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    WriteBytes(name, QByteArray("[UPDATE]\r\nLastUpdate=") + c.Text + "\r\n");
    EXPECT_EQ(ConstructionError(name, true), c.Error) << c.Text;
    // Only the cases that did not raise are built a second time to read the value.
    if (!*c.Error) {
      EXPECT_EQ(THVSetupIni(name, true).LastUpdate, c.Value) << c.Text;
    }
  }
}

TEST(THVSetupIni, AMasterPasswordThatDoesNotDecipherFailsConstruction) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  struct Case {
    QByteArray Stored;
    const char* Error;
  };
  // These stored forms fail at different stages. Thirty hex digits make 15 bytes, not a whole
  // 16-byte AES block. The fourth case is a whole enciphered block whose deciphered content fails
  // the PKCS padding check. The last case shows that lower-case hex deciphers.
  const Case cases[] = {
      {"ABC", "Invalid input data"},
      {"", "Invalid input data"},
      {"00112233445566778899AABBCCDDEE", "Input size is not multiple AES block size"},
      {OpenSslEcb(CredentialKey(), QByteArray(16, '\0'), true, false).toHex(), "Error decoding in PKCS"},
      {MasterForm("fine").toLower(), ""},
  };
  for (const Case& c : cases) {
    WriteBytes(name, "[IB]\r\nPwdMaster=" + c.Stored + "\r\n");
    EXPECT_EQ(ConstructionError(name, true), c.Error) << c.Stored.toStdString();
  }
}

// A bare file name is made absolute against the current folder at construction. The folder is
// restored before any assertion runs, so a failing check cannot leave it changed for later tests.
TEST(THVSetupIni, ABareFileNameIsInTheCurrentFolder) {
  TTestEnvironment env;
  WriteBytes(env.File("hvsetup.ini"), "[SYSTEM]\r\nNetPath=/srv/hv\r\n");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(env.Path()));
  const THVSetupIni ini("hvsetup.ini", true);
  QDir::setCurrent(before);
  EXPECT_EQ(QFileInfo(ini.FileName).canonicalFilePath(), QFileInfo(env.File("hvsetup.ini")).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(ini.FileName).isAbsolute());
  EXPECT_TRUE(ini.Exists());  // still found after the current folder changed
  EXPECT_EQ(ini.GetCommonFolder(), "/srv/hv/");
}

TEST(THVSetupIni, ProgramValuesAreWrittenForInstallers) {
  TTestEnvironment env;
  const QString name = env.File("hvsetup.ini");
  WriteBytes(name, "; kept\r\n[SYSTEM]\r\nNetPath=old\r\nLibrary=keep.dll\r\n");
  // Only the keys it sets are touched. NetPath is rewritten in place, NetBEUIPath gets the same
  // value on a new line at the end of the section, and Library and the leading comment line are
  // kept.
  THVSetupIni::WriteProgramValues(name, "/srv/hv/", "dbhost:/srv/db/", "HVUSER", QString::fromUtf8("vault pass S"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const THVSetupIni ini(name, true);
  EXPECT_EQ(ini.NetPath, "/srv/hv/");
  EXPECT_EQ(ini.NetBEUIPath, "/srv/hv/");
  EXPECT_EQ(ini.GetMedicalConnectionText(false), "dbhost:/srv/db/");
  EXPECT_EQ(ini.UsrMed, "HVUSER");
  EXPECT_EQ(ini.PwdMed, "vault pass S");
  EXPECT_EQ(ini.LibraryName, "keep.dll");

  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("; kept\r\n[SYSTEM]\r\nNetPath=/srv/hv/\r\nLibrary=keep.dll\r\nNetBEUIPath=/srv/hv/\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("PwdMed=" + ScramblePassword("vault pass S") + "\r\n"));  // stored scrambled, byte for byte
  // No plain fragment of the password reaches the file.
  EXPECT_FALSE(text.contains("vault"));

  // A password whose scrambled form ends in a blank ("\xF6" scrambles to " ") comes back whole.
  THVSetupIni::WriteProgramValues(name, "/srv/hv/", "", "U", QString::fromUtf8("gr\xC3\xB6\xC3\xB6"));
  EXPECT_EQ(THVSetupIni(name, true).PwdMed, QString::fromUtf8("gr\xC3\xB6\xC3\xB6"));
  // A character the file's encoding cannot hold makes the write raise instead of storing something
  // else.
  EXPECT_THROW(THVSetupIni::WriteProgramValues(name, "/srv/hv/", "", "U", QStringLiteral("\u03A9")), Exception);
}
