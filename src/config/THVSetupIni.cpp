/*
 * Reads the product's legacy setup INI in a single pass in the constructor, filling public fields
 * from the UPDATE, SYSTEM and IB sections. Pick chooses between the product's default text and an
 * alternative (empty unless given) according to useDefaults, while some keys (dialect, poll
 * interval, ID, database names) always have their own defaults. Passwords are turned into plain
 * text as they are read: the medical one through ScramblePasswordText, the master one by
 * deciphering its hex text. WriteProgramValues is a separate static writer for the five keys an
 * installer reads.
 */
#include "config/THVSetupIni.h"

#include "Messages.h"
#include "libs/AESCryptographic.h"
#include "libs/Utilities.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TIniFile.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString SectionUpdate = QStringLiteral("UPDATE");
const QString SectionSystem = QStringLiteral("SYSTEM");
const QString SectionIB = QStringLiteral("IB");

const char* const MedicalPasswordDefault = "quillbaro";
// The master user's default password, enciphered under CredentialKey.
const char* const MasterPasswordDefaultHex = "46F83C287CE0B19A173BDE56A4F836F4";

// The default when the product's defaults are asked for, else the other one.
QString Pick(bool useDefaults, const char* withDefaults, const char* without = "") {
  return QString::fromLatin1(useDefaults ? withDefaults : without);
}
}  // namespace

QString THVSetupIni::DefaultMedicalPassword() { return QString::fromLatin1(MedicalPasswordDefault); }

// Runs the stored hex default through the same AESCryptHex call and Windows-1252 conversion that
// the constructor uses on PwdMaster.
QString THVSetupIni::DefaultMasterPassword() {
  return Windows1252ToText(AESCryptHex(CredentialKey(), MasterPasswordDefaultHex, false));
}

THVSetupIni::THVSetupIni(const QString& fileName, bool useDefaults) : UseDefaults(useDefaults) {
  // A name with no "/" is resolved against the current directory, so for example "hvsetup.ini"
  // names the file in the working folder.
  const bool bareName = !fileName.contains(QLatin1Char('/'));
  FileName = bareName ? QDir::current().absoluteFilePath(fileName) : fileName;
  ID = -1;
  const TIniFile ini(FileName);
  const bool d = useDefaults;

  const QString lastUpdate = ini.ReadString(SectionUpdate, "LastUpdate", "0");
  // A missing key reads as "0"; text that is not a whole number, such as "abc", raises instead of
  // falling back.
  if (!TryParseInteger(lastUpdate, LastUpdate)) throw Exception(Format(Msg::IniInvalidIntegerFmt, {lastUpdate}));

  // The master connection has no product default, so a missing key gives an empty text whatever
  // useDefaults is.
  SplitConnectionText(ini.ReadString(SectionIB, "NetPathMaster", QString()), MasterServer, MasterPath, MasterProtocol);

  NetPath = ini.ReadString(SectionSystem, "NetPath", Pick(d, "C:\\GDB_COMMON"));
  NetBEUIPath = ini.ReadString(SectionSystem, "NetBEUIPath", Pick(d, "C:\\GDB_COMMON"));

  const struct {
    const char* Key;
    const char* Default;
  } folders[] = {{"UpdatePath", "updates"}, {"DataPath", "data"}, {"ReportPath", "rpts"}, {"IniPath", "ini"}};
  // Each entry becomes KEY=value with the key in upper case, for example "UPDATEPATH=updates" with
  // defaults or "UPDATEPATH=" without them.
  for (const auto& f : folders)
    Folders << Format("%s=%s",
                      {QString::fromLatin1(f.Key).toUpper(), ini.ReadString(SectionSystem, f.Key, Pick(d, f.Default))});

  LibraryName = ini.ReadString(SectionSystem, "Library", Pick(d, "gds32.dll"));
  Dialect = ini.ReadInteger(SectionSystem, "Dialect", 1);
  Charset = ini.ReadString(SectionSystem, "Charset", Pick(d, "NONE"));

  PollInterval = ini.ReadInteger(SectionIB, "PollInterval", 30);
  ID = ini.ReadInteger(SectionSystem, "ID", -1);

  DBNameMedical = ini.ReadString(SectionIB, "DBNameMedical", "medical.gdb");
  DBNameDocument = ini.ReadString(SectionIB, "DBNameDocument", "docimage.gdb");
  DBNameMaster = ini.ReadString(SectionIB, "DBNameMaster", "MASTER.FDB");

  UsrMed = ini.ReadString(SectionIB, "UsrMed", Pick(d, "HVUSER"));
  // The default is given in its stored, scrambled form, so that the single ScramblePasswordText
  // call below yields plain text both for the file's value and for the default.
  const QString pwdMedDefault = d ? ScramblePasswordText(DefaultMedicalPassword()) : QString();
  PwdMed = ScramblePasswordText(ini.ReadString(SectionIB, "PwdMed", pwdMedDefault));

  UsrMaster = ini.ReadString(SectionIB, "UsrMaster", Pick(d, "MASTER_USER"));
  const QString pwdMaster = ini.ReadString(SectionIB, "PwdMaster", Pick(d, MasterPasswordDefaultHex));
  // The stored hex text is passed as Windows-1252 bytes, and the deciphered bytes are turned back
  // into text.
  PwdMaster = Windows1252ToText(AESCryptHex(CredentialKey(), TextToWindows1252(pwdMaster), false));

  SplitConnectionText(ini.ReadString(SectionIB, "NetPathMed", Pick(d, "127.0.0.1:C:\\GDBMED")), MedicalServer,
                      MedicalPath, MedicalProtocol);
}

// Checks for a regular file, so a directory of that name counts as absent.
bool THVSetupIni::Exists() const { return QFileInfo(FileName).isFile(); }

QString THVSetupIni::GetCommonFolder() const { return IncludeTrailingSeparator(NetPath); }

QString THVSetupIni::GetMedicalPath() const { return IncludeTrailingSeparator(MedicalPath); }

QString THVSetupIni::GetMedicalConnectionText(bool includeDatabase) const {
  const QString text = ComposeConnectionText(MedicalServer, MedicalPath, MedicalProtocol);
  // The file name is appended directly; no separator is added here.
  return includeDatabase ? text + DBNameMedical : text;
}

void THVSetupIni::WriteProgramValues(const QString& fileName, const QString& commonFolder, const QString& netPathMed,
                                     const QString& userName, const QString& password) {
  bool fits = true;
  const QString scrambled = ScramblePasswordText(password, &fits);
  // The password is checked before the INI is opened, so a value that does not fit leaves the file
  // unchanged.
  if (!fits) throw Exception(Format(Msg::IniNotWindows1252, {SectionIB, "PwdMed", fileName}));
  TIniFile ini(fileName, TIniFile::cmOwnerOnly);
  ini.WriteString(SectionSystem, "NetPath", commonFolder);
  // NetBEUIPath is given the same common folder as NetPath.
  ini.WriteString(SectionSystem, "NetBEUIPath", commonFolder);
  ini.WriteString(SectionIB, "NetPathMed", netPathMed);
  ini.WriteString(SectionIB, "UsrMed", userName);
  ini.WriteString(SectionIB, "PwdMed", scrambled);
}
