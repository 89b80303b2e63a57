/*
 * Checks the AES block routines, the buffer, string, hex and stream wrappers, and the password
 * scrambling. The block routines are compared with fixed key, plain and cipher vectors. The
 * wrappers are compared with OpenSslEcb, which runs ECB over the same data; its fourth argument
 * set to false is used where raw blocks without padding are needed. Sample and KeyOf make
 * deterministic inputs, so a failing case can be repeated. RaisedMessage turns a raised Exception
 * into its text, so error cases compare exact messages and show the order in which checks fire.
 */
#include "OpenSslTool.h"
#include "libs/AESCryptographic.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Only views the array's bytes; the array must outlive the pointer's use.
const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Deterministic test data that includes 0x00, 0x10 and high bytes.
QByteArray Sample(int size, int seed) {
  QByteArray data(size, Qt::Uninitialized);
  // Every byte is written, so Uninitialized is harmless. For example, seed 1 gives 0x75 at i=0
  // (0+101+0x10 = 117) and 0x0A at i=1 ((37+101+0x80) & 0xFF = 10).
  for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 37 + seed * 101 + (i % 3 == 0 ? 0x10 : 0x80)) & 0xFF);
  return data;
}

// A key of bits/8 bytes, seeded with the bit count so each key size gets different bytes; 128
// gives 16 bytes.
QByteArray KeyOf(int bits) { return Sample(bits / 8, bits); }

// The message an AES call raised, or "" when it did not raise.
template <typename F>
std::string RaisedMessage(F call) {
  // Only Exception is caught; any other exception type escapes and fails the test on its own.
  try {
    call();
  } catch (const Exception& e) {
    return e.Message().toStdString();
  }
  return "";
}
}  // namespace

TEST(AESCryptographic, BlockFunctionsReproduceTheFips197Examples) {
  struct Case {
    const char* Key;
    const char* Plain;
    const char* Cipher;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    const QByteArray key = QByteArray::fromHex(c.Key), plain = QByteArray::fromHex(c.Plain),
                     cipher = QByteArray::fromHex(c.Cipher);
    // The bit count comes from the hex key's byte length: 16, 24 or 32 bytes give 128, 192 or 256.
    const int bits = static_cast<int>(key.size() * 8);
    TAESContext enc, dec;
    ASSERT_TRUE(AESInitEncrypt(enc, Bytes(key), bits));
    ASSERT_TRUE(AESInitDecrypt(dec, Bytes(key), bits));
    // The round count follows bits/32 + 6: 10 for 128 bits, 12 for 192 and 14 for 256.
    EXPECT_EQ(enc.Rounds, bits / 32 + 6);
    EXPECT_EQ(enc.KeyBits, bits);

    uint8_t out[16];
    AESEncryptBlock(enc, Bytes(plain), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 16).toHex(), cipher.toHex()) << c.Key;
    AESDecryptBlock(dec, Bytes(cipher), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 16).toHex(), plain.toHex()) << c.Key;

    // In and out may be the same block; a context copied byte for byte works the same.
    TAESContext copy;
    std::memcpy(&copy, &enc, sizeof copy);
    QByteArray inPlace = plain;
    AESEncryptBlock(copy, Bytes(inPlace), reinterpret_cast<uint8_t*>(inPlace.data()));
    EXPECT_EQ(inPlace.toHex(), cipher.toHex());
    AESDecryptBlock(dec, Bytes(inPlace), reinterpret_cast<uint8_t*>(inPlace.data()));
    EXPECT_EQ(inPlace.toHex(), plain.toHex());
  }
}

TEST(AESCryptographic, CryptBufferRunsWholeBlocksOnly) {
  const QByteArray key = KeyOf(128), plain = Sample(40, 1);
  // The output is prefilled with 0x55 so that any byte the call leaves untouched can be seen.
  QByteArray out(40, '\x55');
  // 40 bytes are two whole blocks (32) plus 8 left over; only the 32 are enciphered, with no
  // padding.
  AESCryptBuffer(Bytes(key), 128, Bytes(plain), true, plain.size(), reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(out.left(32), OpenSslEcb(key, plain.left(32), true, false));
  EXPECT_EQ(out.mid(32), QByteArray(8, '\x55'));  // the partial block is not touched

  QByteArray small(15, '\x55');
  // 15 bytes make up no whole block, so the output is left exactly as it was.
  AESCryptBuffer(Bytes(key), 128, Bytes(plain), true, 15, reinterpret_cast<uint8_t*>(small.data()));
  EXPECT_EQ(small, QByteArray(15, '\x55'));
}

TEST(AESCryptographic, StringAndHexAgreeWithOpenSslForEveryLengthAndKeySize) {
  for (const int bits : {128, 192, 256}) {
    const QByteArray key = KeyOf(bits);
    for (int size = 1; size <= 40; ++size) {
      // For 192 and 256 bits only the sizes 1, 8, 15, 16, 22, 29, 32 and 36 run, while 128 bits
      // tries every size from 1 to 40.
      if (bits != 128 && size % 7 != 1 && size != 16 && size != 32) continue;  // a spread for the longer keys
      const QByteArray plain = Sample(size, size);
      const QByteArray expected = OpenSslEcb(key, plain, true);
      SCOPED_TRACE(testing::Message() << bits << " bits, " << size << " bytes");

      const QByteArray cipher = AESCryptString(key, plain, true);
      EXPECT_EQ(cipher.toHex(), expected.toHex());
      // Size 15 gives 16 bytes, size 16 gives 32, and size 40 gives 48, since a full block of
      // padding is added when the size is a multiple of 16.
      EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16);  // 1 to 16 pad bytes, always
      EXPECT_EQ(AESCryptString(key, expected, false), plain);
      EXPECT_EQ(OpenSslEcb(key, cipher, false), plain);

      const QByteArray hex = AESCryptHex(key, plain.toHex(), true);
      // The hex form comes out upper case, while deciphering accepts either case, as the next two
      // lines show.
      EXPECT_EQ(hex, expected.toHex().toUpper());
      EXPECT_EQ(AESCryptHex(key, hex, false), plain);
      EXPECT_EQ(AESCryptHex(key, hex.toLower(), false), plain);
    }
  }
}

TEST(AESCryptographic, PadRulesOfTheLastBlock) {
  const QByteArray key = KeyOf(128);
  EXPECT_EQ(AESCryptString(key, Sample(15, 2), true).size(), 16);
  // 16 bytes get a whole block of sixteen 0x10 bytes.
  const QByteArray two = AESCryptString(key, Sample(16, 2), true);
  ASSERT_EQ(two.size(), 32);
  // Deciphering the second block without removing padding shows the padding block itself.
  EXPECT_EQ(OpenSslEcb(key, two.mid(16), false, false), QByteArray(16, '\x10'));

  // A last plain block of sixteen 0x10 bytes deciphers to nothing; only the last byte is
  // taken as the pad count.
  EXPECT_EQ(AESCryptString(key, OpenSslEcb(key, QByteArray(16, '\x10'), true, false), false), QByteArray());
  // Its last byte is 3, so 16 - 3 = 13 bytes remain; 'X' and 'Y' are dropped although they are not
  // 0x03.
  const QByteArray looseBlock = QByteArray("abcdefghijklmXY") + '\x03';
  EXPECT_EQ(AESCryptString(key, OpenSslEcb(key, looseBlock, true, false), false), QByteArray("abcdefghijklm"));
}

TEST(AESCryptographic, ErrorsInTheirOrder) {
  const QByteArray key = KeyOf(128);
  // Gives one cipher block whose plain form is 15 'a' bytes and a chosen last byte, enciphered
  // without padding so the pad byte is fully controlled.
  auto blockEndingIn = [&](char last) { return OpenSslEcb(key, QByteArray(15, 'a') + last, true, false); };
  struct Case {
    const char* What;
    QByteArray Input;
    bool Encrypt;
    const char* Message;
  };
  // The cases show the order of the checks: empty input first, then the block multiple, then the
  // pad. The 17-byte case with a bad pad reports the size error, and pad counts 0 and 0x11 or
  // above fall outside 1 to 16.
  const Case cases[] = {
      {"empty, enciphering", QByteArray(), true, "Invalid input data"},
      {"empty, deciphering", QByteArray(), false, "Invalid input data"},
      {"17 bytes, deciphering", Sample(17, 3), false, "Input size is not multiple AES block size"},
      {"17 bytes ending in a bad pad", blockEndingIn('\0') + 'x', false, "Input size is not multiple AES block size"},
      {"last plain byte 0x00", blockEndingIn('\0'), false, "Error decoding in PKCS"},
      {"last plain byte 0x11", blockEndingIn('\x11'), false, "Error decoding in PKCS"},
      {"last plain byte 0xFF", blockEndingIn('\xFF'), false, "Error decoding in PKCS"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RaisedMessage([&] { AESCryptString(key, c.Input, c.Encrypt); }), c.Message) << c.What;

  // Empty text, odd lengths and a non-hex digit are all reported as invalid input.
  for (const char* hex : {"", "A", "ABC", "0G"})
    EXPECT_EQ(RaisedMessage([&] { AESCryptHex(key, hex, false); }), "Invalid input data") << hex;
}

TEST(AESCryptographic, StreamLeavesOutputAsTheErrorFoundIt) {
  const QByteArray key = KeyOf(128);
  // 17 bytes are not a multiple of 16, so deciphering fails before anything is written.
  QByteArray source = Sample(17, 4), target = "keep";
  QBuffer in(&source), out(&target);
  in.open(QIODevice::ReadOnly);
  out.open(QIODevice::ReadWrite);
  EXPECT_THROW(AESCryptStream(key, &in, false, &out), Exception);
  EXPECT_EQ(target, "keep");  // size errors come before the output is truncated

  // A bad pad in the last block: the blocks before it are already written.
  const QByteArray first = Sample(16, 5);
  // QBuffer `in` refers to `source`, so assigning to `source` changes what the next stream call
  // reads.
  source = OpenSslEcb(key, first + QByteArray(15, 'z') + '\0', true, false);
  in.seek(0);
  EXPECT_EQ(RaisedMessage([&] { AESCryptStream(key, &in, false, &out); }), "Error decoding in PKCS");
  // The output was truncated and the good first block written before the bad pad was found, so
  // "keep" is gone and only the first block remains.
  EXPECT_EQ(target, first);

  AESCryptStream(key, nullptr, true, &out);  // a missing stream does nothing
  EXPECT_EQ(target, first);
}

TEST(AESCryptographic, StreamReplacesTheContentOfAFile) {
  QTemporaryDir dir;
  const QByteArray key = KeyOf(256), plain = Sample(5, 6);
  QFile in(dir.filePath("in")), out(dir.filePath("out"));
  ASSERT_TRUE(in.open(QIODevice::ReadWrite));
  in.write(plain);  // the position is at the end: the stream starts from the beginning itself
  ASSERT_TRUE(out.open(QIODevice::ReadWrite));
  // The 100 'x' bytes check truncation: the result matches only if the old content is replaced,
  // not written over in place.
  out.write(QByteArray(100, 'x'));
  AESCryptStream(key, &in, true, &out);
  out.close();
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // Five plain bytes give one padded 16-byte block.
  EXPECT_EQ(out.readAll(), OpenSslEcb(key, plain, true));
}

TEST(AESCryptographic, KeyOfAnotherLengthIsRejected) {
  TAESContext context;
  const QByteArray key(32, 'k');
  // Any bit count other than 128, 192 or 256 fails, and the context is left marked invalid.
  for (const int bits : {0, 64, 120, 160, 512}) {
    EXPECT_FALSE(AESInitEncrypt(context, Bytes(key), bits)) << bits;
    EXPECT_EQ(context.Valid, 0);
    EXPECT_FALSE(AESInitDecrypt(context, Bytes(key), bits)) << bits;
    EXPECT_EQ(context.Valid, 0);
  }
  uint8_t block[16] = {};
  // The context failed to initialise above, so using it raises instead of enciphering.
  EXPECT_THROW(AESEncryptBlock(context, block, block), Exception);
  EXPECT_THROW(AESDecryptBlock(context, block, block), Exception);
  // The message gives the key size in bits, the bytes times 8: 15 bytes reads "Invalid AES key
  // length: 120 bits (128, 192 or 256 expected)".
  for (const int size : {0, 8, 15, 17, 33})
    EXPECT_EQ(
        RaisedMessage([&] { AESCryptString(QByteArray(size, 'k'), "data", true); }),
        testing::PrintToString(size * 8).insert(0, "Invalid AES key length: ") + " bits (128, 192 or 256 expected)");
}

TEST(AESCryptographic, HexText) {
  EXPECT_EQ(BinToHexText(QByteArray("\x00\xAF", 2)), "00AF");
  EXPECT_EQ(BinToHexText(QByteArray()), "");
  EXPECT_EQ(HexTextToBin("00AF"), QByteArray("\x00\xAF", 2));
  EXPECT_EQ(HexTextToBin("00af"), QByteArray("\x00\xAF", 2));
  // Empty text, odd lengths, a "0x" prefix and non-hex digits all give an empty array, so an empty
  // result cannot tell bad input from empty input.
  for (const char* bad : {"", "0", "ABC", "0x12", "G0"}) EXPECT_EQ(HexTextToBin(bad), QByteArray()) << bad;
}

TEST(AESCryptographic, CredentialKeyIsTheProgramsFixedKey) {
  EXPECT_EQ(BinToHexText(CredentialKey()), "E1458A969F7194DC4C0A35F162DEC04E");
}

TEST(ScramblePassword, IsItsOwnInverseAndLeavesNoAsciiBehind) {
  // Empty input gives empty output.
  EXPECT_EQ(ScramblePassword(QByteArray()), QByteArray());
  QByteArray all(256, Qt::Uninitialized);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  const QByteArray scrambled = ScramblePassword(all);
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(ScramblePassword(scrambled), all);
  // Every byte below 0x80 is mapped to 0x80 or above, so no scrambled byte of ASCII input is
  // itself ASCII.
  for (int i = 0; i < 128; ++i) EXPECT_GE(static_cast<uint8_t>(scrambled[i]), 0x80) << i;
  EXPECT_EQ(ScramblePassword("quillbaro").toHex(), "a7a3bfbabab4b7a4b9");
}

TEST(ScramblePassword, TextFormGoesThroughTheFilesCodePage) {
  bool ok = false;
  // The euro sign is not ASCII but still converts, and ok reports success.
  const QString scrambled = ScramblePasswordText(QString::fromUtf8("quillbaro\xE2\x82\xAC"), &ok);
  EXPECT_TRUE(ok);
  // Scrambled bytes a7 .. a4 b9 and 0x80 ^ 0xD6 = 0x56 ('V'), read as Windows-1252 characters.
  EXPECT_EQ(scrambled, QString::fromUtf8("\xC2\xA7\xC2\xA3\xC2\xBF\xC2\xBA\xC2\xBA\xC2\xB4\xC2\xB7\xC2\xA4\xC2\xB9V"));
  EXPECT_EQ(ScramblePasswordText(scrambled), QString::fromUtf8("quillbaro\xE2\x82\xAC"));
  // A character the file's code page cannot hold makes ok false.
  ScramblePasswordText(QStringLiteral("\u03A9"), &ok);
  EXPECT_FALSE(ok);
}
