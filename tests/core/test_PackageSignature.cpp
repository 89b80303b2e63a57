// The signature check of package archives against signatures made by the real minisign tool,
// and by libsodium for what the tool never makes (a forged key id, a comment signed apart).
#include "MinisignTool.h"
#include "TempDir.h"
#include "TestFiles.h"

#include "libs/TrustedKeys.h"
#include "packages/PackageSignature.h"

#include <gtest/gtest.h>

using namespace MinisignTool;

namespace {

class PackageSignatureTest : public ::testing::Test {
protected:
  // The keys are made once for the whole suite and live in a heap environment that
  // TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    // Key generation is the slow part; the keys serve every test of the suite.
    GKeys = new TTestEnvironment;
    GTrusted = Generate(GKeys->Path(), "maker");
    GSecond = Generate(GKeys->Path(), "maker-2027");
    GOther = Generate(GKeys->Path(), "stranger");
  }
  static void TearDownTestSuite() {
    delete GKeys;
    GKeys = nullptr;
  }
  // Each test starts from the same archive contents, since some cases rewrite the file.
  void SetUp() override { WriteFile(Archive(), "PK\x03\x04 the archive of package 146"); }

  QString Archive() const { return FEnv.File("hvpack_146.zip"); }
  // Both keys are trusted at once, separated by a space, so signatures by either one can pass.
  QList<TTrustedKey> Trusted() const { return ParseTrustedKeys(GTrusted.PublicKey + " " + GSecond.PublicKey); }
  // The name the signature's trusted comment must carry defaults to the archive's own;
  // "hvpack_146.zip.minisig" is only the name shown in refusal reasons.
  TSignatureCheck Check(const QByteArray& signature, const QString& name = "hvpack_146.zip") const {
    return CheckPackageSignature(signature, "hvpack_146.zip.minisig", Archive(), name, Trusted());
  }

  TTestEnvironment FEnv;
  static TTestEnvironment* GKeys;
  static TKeyPair GTrusted, GSecond, GOther;
};
TTestEnvironment* PackageSignatureTest::GKeys = nullptr;
TKeyPair PackageSignatureTest::GTrusted, PackageSignatureTest::GSecond, PackageSignatureTest::GOther;

TEST_F(PackageSignatureTest, SignaturesOfTheMinisignToolByATrustedKeyPass) {
  struct TCase {
    const char* What;
    const TKeyPair& Key;
    QStringList Extra;
  } cases[] = {
      {"the first key, pre-hashed (minisign's default)", GTrusted, {}},
      {"the second key: old and new trusted together", GSecond, {}},
      {"the legacy form that signs the whole file", GTrusted, {"-l"}},
      {"a trusted comment of the maker's own that names the file",
       GTrusted,
       {"-t", "release 7.12\tfile:hvpack_146.zip"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TSignatureCheck check = Check(Sign(c.Key, Archive(), FEnv.File("sig"), c.Extra));
    EXPECT_TRUE(check.Passed) << check.Reason.toStdString();
    // A check that passes also reports the id of the key that signed.
    EXPECT_EQ(check.KeyId, c.Key.KeyId);
  }
}

TEST_F(PackageSignatureTest, EveryOtherSignatureIsRefusedWithTheKeyIdAndTheReason) {
  // The archive's original bytes, written back before each case because one case changes the file.
  const QByteArray archive = ReadFile(Archive());
  const QByteArray good = Sign(GTrusted, Archive(), FEnv.File("good.minisig"));
  QByteArray editedComment = good;
  // The trusted comment is covered by its own signature, so editing its text afterwards must be
  // detected.
  editedComment.replace("file:hvpack_146.zip", "file:hvpack_147.zip");
  QByteArray wrongAlgorithm = good;
  wrongAlgorithm.replace("\nRU", "\nRV");  // "ED" becomes "EE"
  // A key made to carry the trusted key's id: its signatures must not pass for the maker's.
  const TRawKey forged = NewRawKey(QByteArray::fromBase64(GTrusted.PublicKey.toLatin1()).mid(2, 8));
  // A fresh key claiming the second trusted key's id, used for the comment signed apart from the
  // one shown.
  const TRawKey raw = NewRawKey(QByteArray::fromBase64(GSecond.PublicKey.toLatin1()).mid(2, 8));
  const QByteArray named = "timestamp:1797146706\tfile:hvpack_146.zip\thashed";
  const QString a = GTrusted.KeyId, b = GSecond.KeyId;
  // Refusal reasons list the trusted key ids in order, joined by ", ".
  const QString trusted = a + ", " + b;

  struct TCase {
    const char* What;
    std::function<QByteArray()> Signature;
    QString Reason;
    QString FileName = "hvpack_146.zip";
  } cases[] = {
      {"signed by a key that is not trusted", [&] { return Sign(GOther, Archive(), FEnv.File("o.minisig")); },
       "it is signed with the key " + GOther.KeyId + ", which is not one of the trusted keys (" + trusted + ")."},
      {"the archive changed after signing",
       [&] {
         const QByteArray sig = Sign(GTrusted, Archive(), FEnv.File("c.minisig"));
         WriteFile(Archive(), archive + "x");
         return sig;
       },
       "its signature by the key " + a + " does not match the file: the file was changed after it was signed."},
      {"package 146's signature served for 147", [&] { return good; },
       "its signature by the key " + a + " was made for another file: its trusted comment is \"" +
           QString::fromUtf8(good.split('\n')[2].mid(17)) + "\", where \"file:hvpack_147.zip\" is required.",
       "hvpack_147.zip"},
      {"the trusted comment edited after signing", [&] { return editedComment; },
       "the trusted comment of its signature by the key " + a + " was changed after signing."},
      {"a forged key that claims the trusted key's id", [&] { return RawSignature(forged, archive, named); },
       "its signature by the key " + a + " does not match the file: the file was changed after it was signed."},
      {"a comment signed apart from the one shown",
       [&] {
         const QByteArray other = "timestamp:1\tfile:hvpack_999.zip";
         // The signature covers another comment than the one written in the file; that mismatch is
         // reported as a file that does not match.
         return RawSignature(raw, archive, named, &other);
       },
       "its signature by the key " + b + " does not match the file: the file was changed after it was signed."},
      {"a file name that only begins with the archive's",
       [&] {
         return Sign(GTrusted, Archive(), FEnv.File("p.minisig"), {"-t", "file:hvpack_146.zip.old"});
       },
       "its signature by the key " + a +
           " was made for another file: its trusted comment is \"file:hvpack_146.zip.old\", where "
           "\"file:hvpack_146.zip\" is required."},
      {"a trusted comment that names no file",
       [&] {
         return Sign(GTrusted, Archive(), FEnv.File("n.minisig"), {"-t", "release 7.12"});
       },
       "its signature by the key " + a +
           " was made for another file: its trusted comment is \"release 7.12\", where \"file:hvpack_146.zip\" is "
           "required."},
      {"an empty file", [] { return QByteArray(); },
       "its signature hvpack_146.zip.minisig is not a minisign signature."},
      {"an HTML page", [] { return QByteArray("<html><body>Not found</body></html>\n"); },
       "its signature hvpack_146.zip.minisig is not a minisign signature."},
      {"a cut-off signature", [&] { return good.left(good.indexOf("trusted comment: ")); },
       "its signature hvpack_146.zip.minisig is not a minisign signature."},
      {"an unknown algorithm", [&] { return wrongAlgorithm; },
       "its signature hvpack_146.zip.minisig is not a minisign signature."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The archive is restored before each case, since the "changed after signing" case appends a
    // byte to it.
    WriteFile(Archive(), archive);
    const QByteArray signature = c.Signature();
    const TSignatureCheck check = Check(signature, c.FileName);
    EXPECT_FALSE(check.Passed);
    EXPECT_EQ(check.Reason.toStdString(), c.Reason.toStdString());
  }
  // The legacy form is checked over the whole file too.
  WriteFile(Archive(), archive);
  const QByteArray legacy = Sign(GTrusted, Archive(), FEnv.File("l.minisig"), {"-l"});
  // Only the last byte is changed; a legacy signature over the whole file must still catch it.
  WriteFile(Archive(), archive.left(archive.size() - 1) + "?");
  EXPECT_FALSE(Check(legacy).Passed);
}

TEST_F(PackageSignatureTest, TrustedKeysAreTakenAsTheMakerPastesThem) {
  const QString pubFile = QString::fromLatin1(ReadFile(GSecond.PublicFile));
  // Keys may be separated by a comma and a newline, and a whole .pub file pasted in, with its
  // lines, still yields its key.
  const QList<TTrustedKey> keys = ParseTrustedKeys(GTrusted.PublicKey + ",\n" + pubFile);
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(KeyIdsText(keys), GTrusted.KeyId + ", " + GSecond.KeyId);
  EXPECT_EQ(TrustedKeysText(keys), GTrusted.PublicKey + " " + GSecond.PublicKey);
  // Blank text yields an empty list rather than an error.
  EXPECT_TRUE(ParseTrustedKeys("  ").isEmpty());
  // As minisign printed it for that key: without leading zeros.
  EXPECT_EQ(KeyIdText(QByteArray::fromHex("474F56AA1E57770C")), "C77571EAA564F47");

  struct TCase {
    QString Text, Error;
  } cases[] = {
      {GTrusted.PublicKey.left(40),  // cut off when pasted
       "\"" + GTrusted.PublicKey.left(40) +
           "\" in internet/publickeys is not a minisign public key (the base64 line of a minisign .pub file)."},
      {"not-a-key", "\"not-a-key\" in internet/publickeys is not a minisign public key"},
      {GTrusted.PublicKey + " " + GTrusted.PublicKey,
       "The key " + GTrusted.KeyId + " is given twice in internet/publickeys."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    // Only the start of the message is compared; for "not-a-key" the expected text stops before
    // the explanation that follows it.
    const QString failure = FailureOf([&] { ParseTrustedKeys(c.Text); });
    EXPECT_TRUE(failure.startsWith(c.Error)) << failure.toStdString();
  }
}

}  // namespace
