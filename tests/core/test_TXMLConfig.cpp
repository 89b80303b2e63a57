/*
 * Tests pin down how TXMLConfig writes, stores, reads, loads and saves its XML settings documents.
 * Writes only take effect between BeginWrite and EndWrite. SaveTo needs that open document, while
 * reads see only the text stored by the last EndWrite or successful load. Helpers build a fixed
 * settings document and feed text in through a real file, TTestEnvironment supplies the files,
 * TScriptedPrompts records error boxes and TLocalHttpServer serves URL loads. Further tests cover
 * typed conversions, escaping of any value, source encodings, and the permissions and integrity of
 * saved files.
 */
#include "TLocalHttpServer.h"
#include "TScriptedPrompts.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "libs/AESCryptographic.h"
#include "libs/TXMLConfig.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

namespace {

// Returns only the permission bits of the file's mode (for example 0600), or 0 when stat fails, so
// a missing file never matches an expected mode.
unsigned Mode(const QString& fileName) {
  struct stat st {};
  return stat(QFile::encodeName(fileName).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A settings document as the program writes it.
void WriteSettings(TXMLConfig& config) {
  // Opens the document and leaves it open: each caller must call SaveTo before EndWrite, since a
  // save needs the open document.
  config.BeginWrite();
  config.WriteString("configuration/internet", "server", "http://update.example");
  config.WriteInteger("configuration/internet", "port", -80);
  config.WriteBool("configuration/firebird", "usegbak", true);
  config.WriteBool("configuration/firebird", "verbose", false);
  config.WriteFloat("configuration/other", "version", 7.7);
  // The backslashes, ampersand and angle brackets must come out escaped as in SettingsText, and
  // the empty string on the next line still produces an element.
  config.WriteString("configuration/hv/medical", "path", "C:\\GDBMED\\ & <more>");
  config.WriteString("configuration/hv/medical", "empty", "");
}

// The exact bytes expected from WriteSettings: CR LF line ends, two blanks of indent per level,
// one element per path segment, TRUE and FALSE for booleans, and 7.7 with the digits of its binary
// value.
const char* const SettingsText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<configuration>\r\n"
    "  <internet>\r\n"
    "    <server>http://update.example</server>\r\n"
    "    <port>-80</port>\r\n"
    "  </internet>\r\n"
    "  <firebird>\r\n"
    "    <usegbak>TRUE</usegbak>\r\n"
    "    <verbose>FALSE</verbose>\r\n"
    "  </firebird>\r\n"
    "  <other>\r\n"
    "    <version>7.70000000000000018</version>\r\n"
    "  </other>\r\n"
    "  <hv>\r\n"
    "    <medical>\r\n"
    "      <path>C:\\GDBMED\\ &amp; &lt;more&gt;</path>\r\n"
    "      <empty></empty>\r\n"
    "    </medical>\r\n"
    "  </hv>\r\n"
    "</configuration>\r\n";

// A config whose XML holds Text (loaded from a file, as the program does).
void LoadText(TXMLConfig& config, const TTestEnvironment& env, const QByteArray& text) {
  // The same file name is reused, so each call overwrites the previous text; an ASSERT failure
  // here ends only this helper, not the calling test.
  const QString file = env.File("loaded.xml");
  WriteFile(file, text);
  // With false, a failed load raises instead of showing a box, so a broken case shows up as a
  // failure text.
  ASSERT_TRUE(config.LoadFrom(file, false));
}

}  // namespace

TEST(TXMLConfig, WrittenDocumentHasTheExactForm) {
  TTestEnvironment env;
  TXMLConfig config;
  WriteSettings(config);
  const QString target = env.File("WebUpdate.conf");
  // SaveTo runs before EndWrite because it writes the open document; a successful save also makes
  // target the FileName checked below.
  ASSERT_TRUE(config.SaveTo(target, true));
  config.EndWrite();

  EXPECT_EQ(ReadFile(target), QByteArray(SettingsText));
  // After EndWrite, XML() holds the same text that went into the file, decoded as UTF-8.
  EXPECT_EQ(config.XML(), QString::fromUtf8(SettingsText));
  // XMLLines splits that text into its 20 lines without their CR LF ends, as the first line shows.
  EXPECT_EQ(config.XMLLines().size(), 20);
  EXPECT_EQ(config.XMLLines().first(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(config.FileName(), target);
}

TEST(TXMLConfig, ValueEncodings) {
  // 7.7 has no exact binary form, so 18 significant digits appear, while 7.5 and -0.25 are exact
  // and keep their short form.
  EXPECT_EQ(TXMLConfig::FloatText(7.7), "7.70000000000000018");
  EXPECT_EQ(TXMLConfig::FloatText(7.5), "7.5");
  EXPECT_EQ(TXMLConfig::FloatText(-0.25), "-0.25");
  EXPECT_EQ(TXMLConfig::BoolText(true), "TRUE");
  EXPECT_EQ(TXMLConfig::BoolText(false), "FALSE");
}

TEST(TXMLConfig, ReadsValuesOrDefault) {
  TTestEnvironment env;
  TXMLConfig config;
  // The duplicated server, the blank and self-closed elements and the padded message feed the
  // cases below.
  LoadText(config, env,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<configuration>\n"
           "  <internet><server>srv</server><server>second</server><blank></blank><empty/></internet>\n"
           "  <hv><medical><user>SYSDBA</user></medical></hv>\n"
           "  <message>  two  blanks  </message>\n"
           "</configuration>\n");
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expected;
  };
  // Each case reads with "default" as fallback, so an expected "default" means the section path or
  // key yielded no text.
  const Case cases[] = {
      {"configuration/internet", "server", "srv"},  // the first of two
      {"configuration/hv/medical", "user", "SYSDBA"},
      {"configuration / hv / medical", "user", "SYSDBA"},  // blanks split like the delimiter
      {"configuration/missing", "server", "default"},      // missing section
      {"configuration/missing/hv", "user", "default"},
      {"configuration/internet", "nothing", "default"},  // missing key
      {"configuration/internet", "blank", "default"},    // element without content
      {"configuration/internet", "empty", "default"},
      {"configuration", "internet", "default"},         // a section holds no text
      {"configuration", "message", "  two  blanks  "},  // text kept as it is
      {"", "configuration", "default"},
      {"internet", "server", "default"},  // paths start at the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + " " + c.Key);
    EXPECT_EQ(config.ReadString(c.Section, c.Key, "default"), c.Expected);
  }
  // ReadValue gives a null QVariant where ReadString falls back to its default, here for an
  // element without content.
  EXPECT_TRUE(config.ReadValue("configuration/internet", "blank").isNull());
  EXPECT_EQ(config.ReadValue("configuration/internet", "server").toString(), "srv");
}

// Without any load there is no stored text, so every read, typed or not, returns its default
// rather than raising.
TEST(TXMLConfig, NothingLoadedReadsDefaults) {
  TXMLConfig config;
  EXPECT_EQ(config.ReadString("configuration/internet", "server", "dflt"), "dflt");
  EXPECT_EQ(config.ReadInteger("configuration", "language", 1033), 1033);
  EXPECT_TRUE(config.ReadBool("configuration", "reset", true));
  EXPECT_TRUE(config.ReadValue("configuration", "language").isNull());
}

TEST(TXMLConfig, TypedReadsConvertOrRaise) {
  struct Case {
    const char* Text;
    const char* Kind;  // "bool", "int" or "float"
    double Expected;
    const char* Error;
  };
  // Expected is compared as a double for every kind, so a bool reads as 0 or 1; booleans take true
  // and false in any letter case or a number, where any non-zero number, -1 too, is true; integers
  // take a leading blank, 0x and $ hex prefixes and exactly the 32-bit range, so 2147483648 and
  // "3.0" fail.
  const Case cases[] = {
      {"true", "bool", 1, nullptr},
      {"True", "bool", 1, nullptr},
      {"TRUE", "bool", 1, nullptr},
      {"fAlSe", "bool", 0, nullptr},
      {"0", "bool", 0, nullptr},
      {"1", "bool", 1, nullptr},
      {"-1", "bool", 1, nullptr},
      {"0.0", "bool", 0, nullptr},
      {"yes", "bool", 0, "'yes' is not a valid boolean value"},
      {"42", "int", 42, nullptr},
      {"-7", "int", -7, nullptr},
      {" 12", "int", 12, nullptr},
      {"0x1F", "int", 31, nullptr},
      {"$10", "int", 16, nullptr},
      {"2147483647", "int", 2147483647, nullptr},
      {"-2147483648", "int", -2147483648.0, nullptr},
      {"2147483648", "int", 0, "'2147483648' is not a valid integer value"},
      {"three", "int", 0, "'three' is not a valid integer value"},
      {"3.0", "int", 0, "'3.0' is not a valid integer value"},
      {"7.71", "float", 7.71, nullptr},
      {"2.015", "float", 2.015, nullptr},
      {"abc", "float", 0, "'abc' is not a valid floating point value"},
  };
  TTestEnvironment env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // A fresh config per case, so no case sees the text of the one before.
    TXMLConfig config;
    LoadText(config, env, QByteArray("<configuration><value>") + c.Text + "</value></configuration>");
    const QString kind = c.Kind;
    // The defaults false and -1 are never expected: text that does not convert raises instead of
    // falling back, and the value check is then never reached.
    const QString failure = FailureOf([&] {
      double value = 0;
      if (kind == "bool") value = config.ReadBool("configuration", "value", false) ? 1 : 0;
      if (kind == "int") value = config.ReadInteger("configuration", "value", -1);
      if (kind == "float") value = config.ReadFloat("configuration", "value", -1);
      EXPECT_DOUBLE_EQ(value, c.Expected);
    });
    // For cases that must not raise, the failure text has to be empty.
    EXPECT_EQ(failure, c.Error ? QString(c.Error) : QString());
  }
}

TEST(TXMLConfig, FloatWithTheServersDecimalSeparator) {
  TTestEnvironment env;
  TXMLConfig config;
  LoadText(config, env, "<configuration><a>7,5</a><b>7.5</b></configuration>");
  // The fourth argument sets the decimal separator the text must use: with a comma "7,5" reads as
  // 7.5 and "7.5" is rejected, and without it a comma is rejected.
  EXPECT_DOUBLE_EQ(config.ReadFloat("configuration", "a", 0, QLatin1Char(',')), 7.5);
  EXPECT_EQ(FailureOf([&] { config.ReadFloat("configuration", "b", 0, QLatin1Char(',')); }),
            "'7.5' is not a valid floating point value");
  EXPECT_EQ(FailureOf([&] { config.ReadFloat("configuration", "a", 0); }), "'7,5' is not a valid floating point value");
}

TEST(TXMLConfig, WritingAKeyTwiceGivesTwoElementsAndReadsTheFirst) {
  TXMLConfig config;
  config.BeginWrite();
  config.WriteString("authentification", "user", "first");
  // A second write of the same key appends a sibling element instead of replacing the first.
  config.WriteString("authentification", "user", "second");
  config.EndWrite();
  EXPECT_EQ(config.XML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<authentification>\r\n"
            "  <user>first</user>\r\n"
            "  <user>second</user>\r\n"
            "</authentification>\r\n");
  // Reads take the first matching element, so the later value is written but never read back.
  EXPECT_EQ(config.ReadString("authentification", "user", ""), "first");
}

TEST(TXMLConfig, EmptySectionMakesATopLevelKey) {
  TXMLConfig config;
  config.BeginWrite();
  // With an empty section the key itself becomes the document's root element, and ReadFloat with
  // "" finds it there.
  config.WriteFloat("", "version", 7.7);
  config.EndWrite();
  EXPECT_EQ(config.XML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<version>7.70000000000000018</version>\r\n");
  EXPECT_DOUBLE_EQ(config.ReadFloat("", "version", 0), 7.7);
}

TEST(TXMLConfig, StartNodeAnchorsTheSection) {
  TXMLConfig config;
  config.BeginWrite();
  config.WriteString("configuration/one", "a", "1");
  // This overload resolves "two" below the given node instead of from the top, so it lands under
  // configuration; the node comes from WriteDocument, which must already hold configuration from
  // the write before.
  config.WriteString("two", "b", config.WriteDocument().child("configuration"), "2");
  config.EndWrite();
  EXPECT_EQ(config.ReadString("configuration/one", "a", ""), "1");
  EXPECT_EQ(config.ReadString("configuration/two", "b", ""), "2");
  // After EndWrite the write document is empty again.
  EXPECT_TRUE(config.WriteDocument().empty());
}

TEST(TXMLConfig, ReadsSeeOnlyTheStoredTextNotTheOpenDocument) {
  TXMLConfig config;
  // Before BeginWrite there is no document, so this write is dropped without error.
  config.WriteString("configuration", "lost", "x");  // outside the writing mode: nothing
  config.BeginWrite();
  config.WriteString("configuration", "key", "old");
  config.EndWrite();
  config.BeginWrite();
  config.WriteString("configuration", "key", "new");
  // The open document holds "new", but reads still see the text stored by the first EndWrite.
  EXPECT_EQ(config.ReadString("configuration", "key", ""), "old");
  config.EndWrite();
  EXPECT_EQ(config.ReadString("configuration", "key", ""), "new");
  EXPECT_FALSE(config.XML().contains("lost"));
  // Without an open document SaveTo returns false rather than raising, even with its second
  // argument true.
  EXPECT_FALSE(config.SaveTo("/tmp/never-written.xml", true));  // no open document
}

// Values of any content come back exactly as written.
TEST(TXMLConfig, TextRoundTripsThroughTheFile) {
  const QChar nul(0);
  // The values cover markup characters, every line-end form, tabs and doubled blanks, non-ASCII
  // text, NUL characters and text that looks like a character reference.
  const QString values[] = {
      "a<b>&\"c'",
      "line one\r\nline two\nline three\rend",
      "\ttab and  double  blank",
      QString::fromUtf8("Grüße € \xc3\xa6"),
      QString(QChar(0xE0)) + QChar(0xFF) + QChar(0x81),     // scrambled password characters
      ScramblePasswordText(QString::fromUtf8("Öl-Ärzte")),  // the scrambled "Ö" is U+0000
      QString("before") + nul + "after",
      QString(nul) + nul,
      "&#0; &amp; written as text",
  };
  TTestEnvironment env;
  TXMLConfig writer;
  writer.BeginWrite();
  int n = 0;
  // Keys v0 to v8 follow the array order, so v5 and v6 below name the scrambled text and the value
  // with a NUL.
  for (const QString& v : values) writer.WriteString("configuration/values", QString("v%1").arg(n++), v);
  const QString file = env.File("values.xml");
  ASSERT_TRUE(writer.SaveTo(file, true));
  writer.EndWrite();

  // A second config built on the file name loads it with Load, apart from the writer.
  TXMLConfig reader(file);
  ASSERT_TRUE(reader.Load(false));
  n = 0;
  for (const QString& v : values) EXPECT_EQ(reader.ReadString("configuration/values", QString("v%1").arg(n++), ""), v);
  // Scrambling the read text again restores the original, so the NUL that scrambling produced
  // survived the round trip.
  EXPECT_EQ(ScramblePasswordText(reader.ReadString("configuration/values", "v5", "")), QString::fromUtf8("Öl-Ärzte"));
  const QByteArray text = ReadFile(file);
  // Since no LF stands alone in the file, the bare LF and CR inside v1 must be stored in another
  // form, yet they read back exactly.
  EXPECT_EQ(text.count("\r\n"), text.count("\n")) << "every line ends in CR LF";
  // A NUL is written as the reference &#0; and no zero byte reaches the file, while the literal
  // "&#0;" in v8 still reads back as text.
  EXPECT_TRUE(text.contains("<v6>before&#0;after</v6>")) << text.toStdString();
  EXPECT_FALSE(text.contains('\0'));
}

TEST(TXMLConfig, EmptySourceIsReportedOnlyWhenAsked) {
  TScriptedPrompts prompts;
  TXMLConfig config;
  config.SetPrompts(&prompts);
  // With no file name set, and with a name of blanks, loading fails quietly when errors are not to
  // be shown: no prompt is recorded.
  EXPECT_FALSE(config.Load(false));
  EXPECT_FALSE(config.LoadFrom("   ", false));
  EXPECT_TRUE(prompts.Records().isEmpty());

  // The scripted answer is queued before the load whose box it answers.
  prompts.Answer(mrOk);
  // Asked to show errors, the same failure shows one error box and the load still returns false.
  EXPECT_FALSE(config.Load(true));
  ASSERT_EQ(prompts.Records().size(), 1);
  EXPECT_EQ(prompts.Records()[0].Text, "File name or URL not specified");
  EXPECT_EQ(prompts.Records()[0].Caption, "Error");
  EXPECT_EQ(prompts.Records()[0].Type, TMsgDlgType::mtError);
}

TEST(TXMLConfig, MalformedAnswerFromUrlRaisesAndKeepsTheOldText) {
  TTestEnvironment env;
  TLocalHttpServer server;
  // check.aspx answers malformed XML: its version element is never closed.
  server.Serve("/check.aspx", "<configuration><version>7.7</configuration>", "text/xml");
  server.Serve("/good.aspx", "<configuration><language>1033</language></configuration>", "text/xml");
  server.Serve("/missing.aspx", "gone", "text/html", 404);

  TXMLConfig config;
  ASSERT_TRUE(config.LoadFrom(server.Url("/good.aspx"), false));
  EXPECT_EQ(config.ReadInteger("configuration", "language", 0), 1033);
  const QString before = config.XML();

  const QString url = server.Url("/check.aspx?id=1");
  // With its second argument false, a failed URL load raises, and the message names the source and
  // carries the parser's position.
  const QString failure = FailureOf([&] { config.LoadFrom(url, false); });
  EXPECT_TRUE(failure.startsWith("Error read XML data from " + url + ". Error reported: ")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("line 1, column")) << failure.toStdString();
  // A failed load keeps the text stored by the previous good load.
  EXPECT_EQ(config.XML(), before);

  const QString missing = server.Url("/missing.aspx");
  // An HTTP error status fails the load the same way, with the status named in the message.
  EXPECT_EQ(FailureOf([&] { config.LoadFrom(missing, false); }),
            "Error read XML data from " + missing + ". Error reported: Error downloading URL: " + missing +
                ". The server answered with HTTP status 404 Not Found.");
  EXPECT_EQ(config.XML(), before);
}

TEST(TXMLConfig, LoadFailureWithShowErrorsShowsTheBox) {
  TTestEnvironment env;
  TScriptedPrompts prompts;
  TXMLConfig config;
  config.SetPrompts(&prompts);
  const QString missing = env.File("WebUpdate.conf");
  const QString empty = env.File("empty.conf");
  // An empty file is a failure just as a missing one is.
  WriteFile(empty, "");

  // With true as second argument the loads show the box and return false instead of raising.
  prompts.Answer(mrOk, "Error read XML data from " + missing + ". Error reported: ");
  EXPECT_FALSE(config.LoadFrom(missing, true));
  prompts.Answer(mrOk, "Error read XML data from " + empty + ". Error reported: ");
  EXPECT_FALSE(config.LoadFrom(empty, true));
  EXPECT_EQ(prompts.Records().size(), 2);
  // Neither failed load stored any text.
  EXPECT_TRUE(config.XML().isEmpty());
  EXPECT_TRUE(config.FileName().isEmpty()) << "loading never changes FileName";
}

// Documents are decoded in the encoding their byte order mark or declaration names.
TEST(TXMLConfig, LoadedTextIsDecodedAsDeclaredAndKeptAsUtf8) {
  // Builds a document whose declaration names an encoding and whose message holds bytes already in
  // that encoding.
  const auto declared = [](const char* encoding, const QByteArray& name) {
    return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>\r\n<answer><message>" + name +
           "</message></answer>";
  };
  // Encodes text in UTF-16 with a byte order mark in front; mid(2) below strips that two-byte
  // mark, so the encoding must then be found from the declaration's bytes.
  const auto utf16 = [](const QString& text, QStringConverter::Encoding encoding) {
    return QByteArray(QStringEncoder(encoding, QStringEncoder::Flag::WriteBom).encode(text));
  };
  const QString praesentation = QString::fromUtf8("Präsentation für Ärzte €");
  const QString utf16Text = QString::fromUtf8(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><answer><message>Präsentation für Ärzte €</message></answer>");
  struct Case {
    const char* Name;
    QByteArray Bytes;
    QString Expected;
  };
  // The same bytes read as windows-1252 give the euro sign at 0x80 but as ISO-8859-1 keep U+0080,
  // as Expected shows; the capital alias CP1252 is accepted like windows-1252.
  const std::vector<Case> cases = {
      {"windows-1252", declared("windows-1252", "Pr\xe4sentation f\xfcr \xc4rzte \x80"), praesentation},
      {"cp1252 in capitals", declared("CP1252", "Pr\xe4sentation f\xfcr \xc4rzte \x80"), praesentation},
      {"ISO-8859-1", declared("ISO-8859-1", "M\xfcller \x80"), QString::fromUtf8("Müller \u0080")},
      {"UTF-8", declared("UTF-8", praesentation.toUtf8()), praesentation},
      {"no declaration", "<answer><message>" + praesentation.toUtf8() + "</message></answer>", praesentation},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + declared("utf-8", praesentation.toUtf8()), praesentation},
      {"UTF-16 LE with its mark", utf16(utf16Text, QStringConverter::Utf16LE), praesentation},
      {"UTF-16 BE with its mark", utf16(utf16Text, QStringConverter::Utf16BE), praesentation},
      {"UTF-16 LE without a mark", utf16(utf16Text, QStringConverter::Utf16LE).mid(2), praesentation},
      {"UTF-16 BE without a mark", utf16(utf16Text, QStringConverter::Utf16BE).mid(2), praesentation},
  };
  TTestEnvironment env;
  TLocalHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TXMLConfig config;
    LoadText(config, env, c.Bytes);
    // Whatever the source encoding, the stored text is declared as UTF-8.
    EXPECT_EQ(config.ReadString("answer", "message", ""), c.Expected);
    EXPECT_TRUE(config.XML().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The update server's answers come the same way.
    const QString path = QString("/answer%1.aspx").arg(&c - cases.data());
    server.Serve(path, c.Bytes, "text/xml");
    TXMLConfig answer;
    ASSERT_TRUE(answer.LoadFrom(server.Url(path), false));
    EXPECT_EQ(answer.ReadString("answer", "message", ""), c.Expected);
  }

  const QString file = env.File("koi8.xml");
  WriteFile(file, declared("KOI8-R", "\xf0\xd2\xc9"));
  TXMLConfig config;
  // An encoding the program does not read raises rather than being read as something else.
  EXPECT_EQ(FailureOf([&] { config.LoadFrom(file, false); }),
            "Error read XML data from " + file +
                ". Error reported: The document declares the encoding \"KOI8-R\", "
                "which this program does not read.");
}

TEST(TXMLConfig, SaveErrorsAreRaisedOrReturned) {
  TTestEnvironment env;
  // The constructor's file name must survive the failed saves below.
  TXMLConfig config("keep.conf");
  config.BeginWrite();
  config.WriteString("configuration", "key", "value");
  const QString badTarget = env.File("no such folder/WebUpdate.conf");
  // A missing folder fails the save: with false SaveTo returns false, with true it raises with the
  // target in the message.
  EXPECT_FALSE(config.SaveTo(badTarget, false));
  EXPECT_TRUE(FailureOf([&] { config.SaveTo(badTarget, true); }).startsWith("Cannot save file " + badTarget + ": "));
  EXPECT_EQ(config.FileName(), "keep.conf");
  EXPECT_FALSE(QFile::exists(badTarget));
  config.EndWrite();
  // The open document is still stored by EndWrite even though no save succeeded.
  EXPECT_EQ(config.ReadString("configuration", "key", ""), "value") << "EndWrite keeps the text after a failed save";
}

// A save that fails half way (here: the file size limit) leaves the previous file untouched.
TEST(TXMLConfig, FailedSaveLeavesTheOldFileIntact) {
  TTestEnvironment env;
  const QString target = env.File("WebUpdate.conf");
  TXMLConfig config;
  WriteSettings(config);
  ASSERT_TRUE(config.SaveTo(target, true));
  config.EndWrite();
  const QByteArray before = ReadFile(target);

  config.BeginWrite();
  // 200 elements of 100 characters are far more than the 4096-byte limit set below, so the save is
  // cut short midway.
  for (int i = 0; i < 200; ++i) config.WriteString("configuration/big", "key", QString(100, QLatin1Char('x')));
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process; ignored, the write
  // fails with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = config.SaveTo(target, false);
  // Limit and handler are restored right after the save, so the reads below and later tests can
  // write again.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  config.EndWrite();

  EXPECT_FALSE(saved);
  // The old bytes surviving a write cut short at 4096 bytes show the new text never went straight
  // into the target.
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_EQ(QDir(env.Path()).entryList(QDir::Files), QStringList{"WebUpdate.conf"}) << "no temporary file left";
}

TEST(TXMLConfig, SavePermissions) {
  TTestEnvironment env;
  const QString secret = env.File("WebLogin.conf"), plain = env.File("AutoSettings.config");
  TXMLConfig config;
  config.BeginWrite();
  config.WriteString("authentification", "password", "x");

  // Owner-only saves must give mode 0600 both to a new file and to one that already exists with
  // wider rights.
  config.SetOwnerOnly(true);
  ASSERT_TRUE(config.SaveTo(secret, true));
  EXPECT_EQ(Mode(secret), 0600u);
  QFile::setPermissions(
      secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  ASSERT_TRUE(config.SaveTo(secret, true));
  EXPECT_EQ(Mode(secret), 0600u) << "an owner-only save tightens an existing file";

  // Without owner-only, the 0644 of an existing file survives the save.
  config.SetOwnerOnly(false);
  WriteFile(plain, "old");
  QFile::setPermissions(
      plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  ASSERT_TRUE(config.SaveTo(plain, true));
  EXPECT_EQ(Mode(plain), 0644u) << "a replaced file keeps its permissions";
  config.EndWrite();
}
