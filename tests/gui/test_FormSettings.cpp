// The window's remembered place and the stored properties and values behind it.
#include "GuiWait.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TfrmMainTestAccess.h"

#include "ScopedEnv.h"
#include "config/DataFolders.h"
#include "libs/TFormSettingsGui.h"
#include "libs/TPropInfoList.h"
#include "libs/TPropertyConvert.h"
#include "libs/TRegistryStorage.h"
#include "libs/TXMLConfig.h"
#include "libs/TXMLStorage.h"
#include "libs/XorHex.h"
#include "platform/ShellFolders.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {

// An object with one property of every kind the converter handles.
class TSample : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Number MEMBER Number)
  Q_PROPERTY(bool Flag MEMBER Flag)
  Q_PROPERTY(double Ratio MEMBER Ratio)
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(TColour Colour MEMBER Colour)
  Q_PROPERTY(TColours Colours READ GetColours WRITE SetColours)
  Q_PROPERTY(QStringList Lines MEMBER Lines)
  Q_PROPERTY(QObject* Child MEMBER Child)

public:
  // Enums are stored by member name: Colour blue is written as "blue", and loading matches names
  // without regard to case.
  enum TColour { red, green, blue };
  Q_ENUM(TColour)
  enum TColourFlag { a = 1, b = 2, c = 4 };
  // Flag sets are stored as a bracketed, comma-separated list of member names, so a | c becomes
  // "[a,c]".
  Q_DECLARE_FLAGS(TColours, TColourFlag)
  Q_FLAG(TColours)

  using QObject::QObject;
  int Number = 0;
  bool Flag = false;
  double Ratio = 0;
  QString Caption;
  TColour Colour = red;
  TColours Colours;
  TColours GetColours() const { return Colours; }
  // Colours goes through a READ/WRITE pair rather than MEMBER, so the converter must also handle
  // properties reached through accessors.
  void SetColours(TColours value) { Colours = value; }
  QStringList Lines;
  // An object property is not stored as a value but as a nested section holding the pointed-to
  // object's own properties. Loading writes them into whatever object the pointer already holds.
  QObject* Child = nullptr;
};

// Lets a | c yield a TColours value in the tests below.
Q_DECLARE_OPERATORS_FOR_FLAGS(TSample::TColours)

class TChild : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Size MEMBER Size)
public:
  using QObject::QObject;
  int Size = 0;
};

// The file the main window's settings go to, inside the updater data folder.
QString AutoSettingsFile() { return GetUpdaterDataFolder() + "AutoSettings.config"; }

class FormSettingsTest : public ::testing::Test {
protected:
  // Forms are shown and hidden in these tests; this keeps hiding the last visible window from
  // ending the application.
  void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
  // The fixture owns the environment, so each test gets a fresh one for its whole run.
  TTestEnvironment FEnv;
};

}  // namespace

// Each text byte is XORed with the key and written as two lowercase hex digits; decoding reverses
// this. For key "k", 'A' (0x41) ^ 'k' (0x6b) = 0x2a and 'b' (0x62) ^ 0x6b = 0x09, giving "2a09".
TEST(XorHex, RoundTripsAndReadsDamagedTextAsTheRulesSay) {
  const struct {
    QByteArray Key, Text, Hex;
  } cases[] = {
      {"", "Ab", "4162"},
      {"k", "Ab", "2a09"},  // 'A'^'k', 'b'^'k'
      {"key", "secret\x01\xff", "18001a19000d6a9a"},
      {"x", QByteArray("\0", 1), "78"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hex.constData());
    EXPECT_EQ(XorHexEncode(c.Key, c.Text), c.Hex);
    EXPECT_EQ(XorHexDecode(c.Key, c.Hex), c.Text);
  }
  // Digits are read in pairs from the left, so the fifth digit of "41424" has no partner and
  // produces no byte.
  EXPECT_EQ(XorHexDecode("", "41424"), "AB");    // a trailing odd digit is ignored
  EXPECT_EQ(XorHexDecode("", "41zz42"), "A B");  // a pair that is no hex is a blank
  // A pair that is not hex decodes to a blank (32), which is then XORed with the key like any
  // byte: 32 ^ 0x6b = 0x4b.
  EXPECT_EQ(XorHexDecode("k", "zz"), QByteArray(1, char(32 ^ 'k')));
  // Hex digits are accepted in either case.
  EXPECT_EQ(XorHexDecode("", "4A4a"), "JJ");
}

TEST_F(FormSettingsTest, PropertiesOfEveryKindRoundTripThroughTheXmlStore) {
  QObject form;
  form.setObjectName("frmSample");
  TSample sample(&form);
  sample.setObjectName("sample");
  TChild child;
  sample.Number = -42;
  sample.Flag = true;
  sample.Ratio = 0.1;
  // Leading and trailing blanks are trimmed on storing, so "  padded  " is written as, and read
  // back as, "padded".
  sample.Caption = "  padded  ";
  sample.Colour = TSample::blue;
  sample.Colours = TSample::a | TSample::c;
  sample.Lines = {"one", "two"};
  sample.Child = &child;
  child.Size = 7;
  {
    // The writing store lives only in this block, so it is finished with the file before the file
    // is read below.
    TXMLStorage store(fsxAllUsersAppData, false, "Sample", "Forms");
    TPropertyConvert::StoreObjectProps(&sample, QString(), "Sample", store);
  }
  const QString file = GetShellFolderPath(CSIDL_COMMON_APPDATA) + "Forms/Sample.config";
  const QString text = QString::fromUtf8(ReadFile(file));
  // The owner form is a plain QObject and the object is named "sample", which gives the section
  // "QObject.sample".
  const QString section = "QObject.sample";  // the owner's class, a dot, the name
  TXMLConfig xml(file);
  ASSERT_TRUE(xml.Load(false)) << text.toStdString();
  const QString props = "Sample/Properties/" + section;
  EXPECT_EQ(xml.ReadString(props, "Number", ""), "-42");
  EXPECT_EQ(xml.ReadString(props, "Flag", ""), "True");
  EXPECT_EQ(xml.ReadString(props, "Ratio", ""), "0.1");
  EXPECT_EQ(xml.ReadString(props, "Caption", ""), "padded");
  EXPECT_EQ(xml.ReadString(props, "Colour", ""), "blue");
  EXPECT_EQ(xml.ReadString(props, "Colours", ""), "[a,c]");
  // A string list becomes a subsection with Count and items numbered from 0, so the second line is
  // Item1.
  EXPECT_EQ(xml.ReadString(props + "/Lines", "Count", ""), "2");
  EXPECT_EQ(xml.ReadString(props + "/Lines", "Item1", ""), "two");
  // The child's properties nest under the name of the Child property.
  EXPECT_EQ(xml.ReadString(props + "/Child", "Size", ""), "7");

  TSample back(&form);
  back.setObjectName("sample");
  TChild backChild;
  back.Child = &backChild;
  // Loading replaces the list, so this placeholder must be gone afterwards. backChild receives
  // Size through the pointer set just above.
  back.Lines = {"kept?"};
  {
    // The store is opened with true for this reading pass, against false for the writing pass
    // above.
    TXMLStorage store(fsxAllUsersAppData, true, "Sample", "Forms");
    TPropertyConvert::LoadObjectProps(&back, QString(), "Sample", store);
  }
  EXPECT_EQ(back.Number, -42);
  EXPECT_TRUE(back.Flag);
  EXPECT_DOUBLE_EQ(back.Ratio, 0.1);
  EXPECT_EQ(back.Caption, "padded");
  EXPECT_EQ(back.Colour, TSample::blue);
  EXPECT_EQ(back.Colours, TSample::a | TSample::c);
  EXPECT_EQ(back.Lines, QStringList({"one", "two"}));
  EXPECT_EQ(backChild.Size, 7);
}

TEST_F(FormSettingsTest, TextsThatDoNotFitLeaveOrResetAsTheRulesSay) {
  QObject form;
  TSample sample(&form);
  sample.setObjectName("s");
  {
    // Writes the bad texts where LoadObjectProps will look for an object named s owned by a plain
    // QObject: root "R", section "Properties\QObject.s".
    TRegistryStorage store(fsrCurrentUser, false, "R", "Dravon Software/Test");
    const QString section = "Properties\\QObject.s";
    store.WriteString("R", "Number", section, "many");
    store.WriteString("R", "Flag", section, "maybe");
    store.WriteString("R", "Colour", section, "GREEN");
    store.WriteString("R", "Colours", section, "[ c , x, b ]");
  }
  // These values are not the defaults, so the checks can tell a property that was reset from one
  // left alone. Colours starts as a, so replacing it with b | c is visible.
  sample.Number = 5;
  sample.Flag = true;
  sample.Colours = TSample::a;
  // The load uses a read-only store reopened at the same root and path.
  TRegistryStorage store(fsrCurrentUser, true, "R", "Dravon Software/Test");
  TPropertyConvert::LoadObjectProps(&sample, QString(), "R", store);
  EXPECT_EQ(sample.Number, 0);                         // not a number: 0
  EXPECT_TRUE(sample.Flag);                            // no such name: unchanged
  EXPECT_EQ(sample.Colour, TSample::green);            // names without regard to case
  EXPECT_EQ(sample.Colours, TSample::b | TSample::c);  // unknown members skipped, set replaced
  EXPECT_TRUE(sample.Lines.isEmpty());                 // nothing stored: unchanged
}

TEST_F(FormSettingsTest, RegistryStoreKeepsKeysUnderItsPathAndErasesWithSubKeys) {
  const QString file = FEnv.File("user-registry.ini");
  // Sets HV_USER_REGISTRY_FILE to the ini file for the lifetime of user, so the current-user store
  // writes to the file read below.
  TScopedEnv user("HV_USER_REGISTRY_FILE", file.toUtf8());
  {
    TRegistryStorage store(fsrCurrentUser, false, "AutoSettings", "Dravon Software/Halvera/Web Update");
    // MakeSection joins the root and the section with a backslash.
    EXPECT_EQ(store.MakeSection("AutoSettings", "Values"), "AutoSettings\\Values");
    store.WriteInteger("AutoSettings", "StorageVersion", "", 3);
    store.WriteBool("AutoSettings", "Flag", "Values", true);
    // A key under another root, which must survive erasing AutoSettings below.
    store.WriteString("Other", "Kept", "", "yes");
  }
  const QString text = QString::fromLatin1(ReadFile(file));
  // The forward slashes of the path become backslashes, the root is added as the last part of the
  // key, and lines end in CRLF.
  EXPECT_TRUE(text.contains("[Dravon Software\\Halvera\\Web Update\\AutoSettings]\r\nStorageVersion=3"))
      << text.toStdString();
  {
    // This time the path is spelled with backslashes; the reads below show that both spellings
    // reach the same key.
    TRegistryStorage store(fsrCurrentUser, true, "AutoSettings", "Dravon Software\\Halvera\\Web Update");
    EXPECT_EQ(store.ReadInteger("AutoSettings", "StorageVersion", "", 0), 3);
    EXPECT_TRUE(store.ReadBool("AutoSettings", "Flag", "Values", false));
    // A store opened for reading refuses writes, and the failure text names the full key.
    EXPECT_EQ(FailureOf([&] { store.WriteString("AutoSettings", "X", "", "1"); }),
              "Cannot write the registry key \"Dravon Software\\Halvera\\Web Update\\AutoSettings\": the store was "
              "opened for reading only");
  }
  TRegistryStorage store(fsrCurrentUser, false, "AutoSettings", "Dravon Software/Halvera/Web Update");
  // Erasing with an empty section removes AutoSettings together with its subkeys, so Values\Flag
  // also reads back its default, while Other is untouched.
  store.EraseSection("AutoSettings", "");
  EXPECT_EQ(store.ReadInteger("AutoSettings", "StorageVersion", "", -1), -1);
  EXPECT_FALSE(store.ReadBool("AutoSettings", "Flag", "Values", false));
  EXPECT_EQ(store.ReadString("Other", "Kept", "", ""), "yes");
  // The machine's registry file is read by the program, never written by it.
  TRegistryStorage machine(fsrLocalMachine, true, "AutoSettings", "Dravon Software");
  // A value that is missing returns the default passed in.
  EXPECT_EQ(machine.ReadString("AutoSettings", "Missing", "", "default"), "default");
}

TEST_F(FormSettingsTest, TheWindowsPlaceAndTheVerboseTickSurviveARestart) {
  QPoint placed;
  {
    TfrmMainTestAccess w;
    w.QuietSteps();
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
    EXPECT_FALSE(w.Action("actShowBackRest")->isChecked());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A small offset from the corner of the free area, so a position restored at startup must have
    // come from the file.
    placed = screen.topLeft() + QPoint(37, 29);
    w.move(placed);
    w.Action("actShowBackRest")->setChecked(true);
    // Closing asks the confirmation question; the scripted OK lets the close go through, and the
    // file is checked after it.
    w.Script().Answer(mrOk, "Do you want to close Web Update?");
    w.close();
    EXPECT_FALSE(w.isVisible());
  }
  const QString file = AutoSettingsFile();
  const QString text = QString::fromUtf8(ReadFile(file));
  TXMLConfig xml(file);
  ASSERT_TRUE(xml.Load(false)) << text.toStdString();
  // The main window stores its settings at version 0.
  EXPECT_EQ(xml.ReadString("AutoSettings", "StorageVersion", ""), "0");
  EXPECT_EQ(xml.ReadString("AutoSettings/Properties/TfrmMain.actShowBackRest", "Checked", ""), "True");
  const QSize screenSize = QGuiApplication::primaryScreen()->geometry().size();
  // The position is written twice with the same text: under a key carrying the screen size, such
  // as NormPos_1920x1080, and under plain NormPos.
  EXPECT_EQ(
      xml.ReadString("AutoSettings", QString("NormPos_%1x%2").arg(screenSize.width()).arg(screenSize.height()), ""),
      xml.ReadString("AutoSettings", "NormPos", "?"));
  // NormPos begins with the window's left and top, followed by further values.
  EXPECT_TRUE(
      xml.ReadString("AutoSettings", "NormPos", "").startsWith(QString("%1,%2,").arg(placed.x()).arg(placed.y())));

  TfrmMainTestAccess again;
  again.QuietSteps();
  again.show();
  // The frame's corner is compared because move() placed the frame.
  EXPECT_EQ(again.frameGeometry().topLeft(), placed);
  EXPECT_TRUE(again.Action("actShowBackRest")->isChecked());
  EXPECT_TRUE(again.U().VerboseBackup());
  // Lets this window close at the end of the test without the question.
  again.U().CloseConfirmed() = true;
}

TEST_F(FormSettingsTest, AStoredPlaceTheWindowCannotUseIsIgnored) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* Name;
    QString NormPos;
    int Version, Dpi;
  } cases[] = {
      {"outside every screen",
       QString("%1,%2,%3,%4").arg(screen.right() + 500).arg(10).arg(screen.right() + 1100).arg(600), 0, 96},
      {"left not below right", "300,100,300,700", 0, 96},
      {"other resolution", "40,40,640,650", 0, 120},
      {"older storage version", "40,40,640,650", -1, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The whole file is rewritten each round, so each case starts from a known file.
    WriteFile(AutoSettingsFile(),
              QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AutoSettings>\r\n"
                      "  <StorageVersion>%1</StorageVersion>\r\n  <PixelsPerInch>%2</PixelsPerInch>\r\n"
                      "  <NormPos>%3</NormPos>\r\n  <Properties>\r\n    <TfrmMain.actShowBackRest>\r\n"
                      "      <Checked>True</Checked>\r\n      <Colour>blue</Colour>\r\n"
                      "    </TfrmMain.actShowBackRest>\r\n  </Properties>\r\n</AutoSettings>\r\n")
                  .arg(c.Version)
                  .arg(c.Dpi)
                  .arg(c.NormPos)
                  .toUtf8());
    TfrmMainTestAccess w;
    w.QuietSteps();
    // The position before show() is the centred place, which is kept when the stored one is
    // rejected.
    const QPoint centred = w.pos();
    w.show();
    EXPECT_EQ(w.pos(), centred);
    // Only an older storage version also leaves the tick alone; an unknown property is skipped.
    EXPECT_EQ(w.Action("actShowBackRest")->isChecked(), c.Version >= 0);
    // Lets this round's window close without the question.
    w.U().CloseConfirmed() = true;
  }
}

TEST_F(FormSettingsTest, RaisedVersionIgnoresTheOldFileAndTheNextSaveWritesIt) {
  QWidget form;
  form.setObjectName("frmTest");
  // The action is a child of the form, so it can be found by its object name.
  auto* action = new QAction(&form);
  action->setObjectName("actFlag");
  action->setCheckable(true);
  // TFormSettings works from the form's show and hide, as the steps below show: show loads the
  // stored values and hide saves them.
  auto* fs = new TFormSettings(&form);
  fs->IniName = "Test";
  // An entry naming no child ("missing") or lacking a dot ("broken") is dropped. An unknown
  // property on a child that does exist is kept.
  fs->SetStoredProperties({"actFlag.Checked", "missing.Checked", "actFlag.NoSuchProperty", "broken"});
  EXPECT_EQ(fs->StoredProperties(), QStringList({"actFlag.Checked", "actFlag.NoSuchProperty"}));
  action->setChecked(true);
  form.show();
  // With IniName "Test", hiding saves to Test.config in the common app-data folder.
  form.hide();  // saved with StorageVersion 0
  TXMLConfig xml(GetShellFolderPath(CSIDL_COMMON_APPDATA) + "Test.config");
  ASSERT_TRUE(xml.Load(false));
  EXPECT_EQ(xml.ReadString("Test/Properties/QWidget.actFlag", "Checked", ""), "True");

  action->setChecked(false);
  // Raising Version above the stored 0 makes the next show skip the file, so the stored True is
  // not loaded and the action stays unticked.
  fs->Version = 1;
  form.show();
  EXPECT_FALSE(action->isChecked());
  // The next save writes the new version and the current False over the old file.
  form.hide();
  ASSERT_TRUE(xml.Load(false));
  EXPECT_EQ(xml.ReadString("Test", "StorageVersion", ""), "1");
  EXPECT_EQ(xml.ReadString("Test/Properties/QWidget.actFlag", "Checked", ""), "False");
}

TEST_F(FormSettingsTest, StoredValuesAreKeptEncodedWithTheirKey) {
  QWidget form;
  auto* fs = new TFormSettings(&form);
  fs->IniName = "Values";
  // Add returns a reference into the list; the test keeps it to set the key now and to clear and
  // check the value later.
  TStoredValue& secret = fs->StoredValues().Add("Secret");
  secret.KeyString = "k3y";
  secret.Value = QString("Tüt");
  fs->StoredValues().Add("Plain").Value = QString("visible");
  // Names are compared without regard to case, so "secret" clashes with "Secret".
  EXPECT_EQ(FailureOf([&] { fs->StoredValues().Add("secret"); }), "Duplicate item name");
  form.show();
  form.hide();
  const QByteArray file = ReadFile(GetShellFolderPath(CSIDL_COMMON_APPDATA) + "Values.config");
  // The UTF-8 bytes of "Tüt" must not appear, because a value with a KeyString is stored encoded
  // with it. The plain value is written as it is.
  EXPECT_FALSE(file.contains("T\xc3\xbct"));
  EXPECT_TRUE(file.contains("<Plain>visible</Plain>"));
  // Clearing the value and showing again proves that it comes back decoded from the file, not from
  // memory.
  secret.Value = QString();
  form.show();
  EXPECT_EQ(secret.Value.toString(), "Tüt");
}

#include "test_FormSettings.moc"
