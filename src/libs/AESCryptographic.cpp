/*
 * Implements AES with lookup tables built at compile time: the S-box comes from field inverses,
 * and four column tables per direction fold SubBytes, ShiftRows and MixColumns into one lookup per
 * byte. AESInitEncrypt expands the key. AESInitDecrypt reuses that schedule and transforms the
 * inner round keys, so decryption keeps the same table shape. AESCryptBuffer runs blocks
 * independently of each other. AESCryptStream adds and strips PKCS #7 padding while copying
 * between QIODevices, and the string and hex wrappers reach it through QBuffer. ScramblePassword
 * is a separate byte-wise XOR.
 */
#include "libs/AESCryptographic.h"

#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Windows1252.h"

#include <QBuffer>
#include <QFileDevice>
#include <array>
#include <cctype>
#include <cstring>

namespace {

// --- constant tables, computed at compile time from GF(2^8) arithmetic

constexpr uint8_t XTime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

// Multiplies in GF(2^8) by shift-and-add: for each set bit of b, the current multiple of a is
// XORed in, and a is doubled with XTime. Example: 0x57·0x13 XORs the multiples 0x57, 0xAE and 0x07
// (bits 0, 1 and 4 of 0x13) into 0xFE.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

constexpr uint8_t Rotl8(uint8_t x, int s) { return static_cast<uint8_t>((x << s) | (x >> (8 - s))); }

constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = 0;  // multiplicative inverse, 0 for 0
    // The brute-force search for the inverse is affordable only because it runs at compile time; x
    // = 0 skips the loop and keeps inv at 0.
    for (int y = 1; y < 256 && x; ++y)
      if (Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
        inv = static_cast<uint8_t>(y);
        break;
      }
    // The affine step XORs the inverse with its rotations by 1 to 4 bits and with 0x63, so SBox[0]
    // is 0x63, as the static_assert checks.
    s[x] = static_cast<uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> SBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInvSBox() {
  std::array<uint8_t, 256> r{};
  // This works because SBox is a permutation, so each entry of the result is written exactly once.
  for (int x = 0; x < 256; ++x) r[SBox[x]] = static_cast<uint8_t>(x);
  return r;
}

constexpr std::array<uint8_t, 256> InvSBox = MakeInvSBox();

constexpr uint8_t RCon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// Four bytes in memory order as one little-endian word.
constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  // Little-endian packing lets LoadWord read a state column straight from the block bytes, with
  // byte 0 holding the column's first row.
  return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

using TTable = std::array<uint32_t, 256>;

// Column coefficients (c0..c3) for the input byte of one row; `inverse` selects the S-box.
constexpr TTable MakeTable(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3, bool inverse) {
  TTable t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t v = inverse ? InvSBox[x] : SBox[x];
    // Each entry is the S-box output times one MixColumns column, so Te0[x] is the contribution of
    // byte x in row 0, and Te1 to Te3 are the same words with their bytes rotated. Example:
    // SBox[0] = 0x63 gives the bytes C6, 63, 63, A5, which pack into 0xA56363C6.
    t[x] = Word(Mul(v, c0), Mul(v, c1), Mul(v, c2), Mul(v, c3));
  }
  return t;
}

constexpr TTable Te0 = MakeTable(2, 1, 1, 3, false);
constexpr TTable Te1 = MakeTable(3, 2, 1, 1, false);
constexpr TTable Te2 = MakeTable(1, 3, 2, 1, false);
constexpr TTable Te3 = MakeTable(1, 1, 3, 2, false);
constexpr TTable Td0 = MakeTable(0x0E, 0x09, 0x0D, 0x0B, true);
constexpr TTable Td1 = MakeTable(0x0B, 0x0E, 0x09, 0x0D, true);
constexpr TTable Td2 = MakeTable(0x0D, 0x0B, 0x0E, 0x09, true);
constexpr TTable Td3 = MakeTable(0x09, 0x0D, 0x0B, 0x0E, true);

// Reference values guard the table builders, so a wrong table fails compilation instead of
// producing wrong ciphertext.
static_assert(SBox[0x00] == 0x63 && SBox[0x53] == 0xED && InvSBox[0x63] == 0x00);
static_assert(Te0[0] == 0xA56363C6u && Td0[0] == 0x50A7F451u);

inline uint8_t B(uint32_t w, int n) { return static_cast<uint8_t>(w >> (8 * n)); }

inline uint32_t SubWord(uint32_t w) { return Word(SBox[B(w, 0)], SBox[B(w, 1)], SBox[B(w, 2)], SBox[B(w, 3)]); }

inline uint32_t LoadWord(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

inline void StoreWord(uint32_t w, uint8_t* p) {
  p[0] = B(w, 0);
  p[1] = B(w, 1);
  p[2] = B(w, 2);
  p[3] = B(w, 3);
}

void RequireValid(const TAESContext& context) {
  if (context.Valid != 1) throw Exception(QString::fromUtf8(Msg::AESInvalidContext));
}

bool IsKeyBits(int keyBits) { return keyBits == 128 || keyBits == 192 || keyBits == 256; }

void RequireKeyBits(int keyBits) {
  if (!IsKeyBits(keyBits)) throw Exception(Format(Msg::AESInvalidKeyLength, {keyBits}));
}

}  // namespace

bool AESInitEncrypt(TAESContext& context, const uint8_t* key, int keyBits) {
  // The context is zeroed first, so a failed call leaves Valid at 0 and the block functions raise
  // on it.
  std::memset(&context, 0, sizeof context);
  if (!IsKeyBits(keyBits) || !key) return false;
  // nk is the key length in words (4, 6 or 8). That gives 10, 12 or 14 rounds and 44, 52 or 60
  // schedule words, all within the 68 of RoundKeys.
  const int nk = keyBits / 32;
  context.Rounds = static_cast<uint16_t>(nk + 6);
  context.KeyBits = static_cast<uint16_t>(keyBits);
  context.Valid = 1;
  uint32_t* w = context.RoundKeys;
  for (int i = 0; i < nk; ++i) w[i] = LoadWord(key + 4 * i);
  const int total = 4 * (context.Rounds + 1);
  for (int n = nk; n < total; ++n) {
    uint32_t t = w[n - 1];
    // Every nk-th word gets RotWord, SubWord and a round constant. The RCon index n / nk - 1
    // reaches at most 9, at n = 40 for 128-bit keys.
    if (n % nk == 0) {
      // RotWord takes bytes 1, 2, 3, 0; the round constant sits in byte 0.
      t = SubWord((t >> 8) | (t << 24)) ^ RCon[n / nk - 1];
    } else if (nk == 8 && n % 8 == 4) {
      // For 256-bit keys only, the middle word of each group of eight gets an extra SubWord.
      t = SubWord(t);
    }
    w[n] = w[n - nk] ^ t;
  }
  return true;
}

bool AESInitDecrypt(TAESContext& context, const uint8_t* key, int keyBits) {
  if (!AESInitEncrypt(context, key, keyBits)) return false;
  // Equivalent inverse cipher: InvMixColumns on the inner round keys.
  for (int i = 4; i < 4 * context.Rounds; ++i) {
    const uint32_t w = context.RoundKeys[i];
    context.RoundKeys[i] = Td0[SBox[B(w, 0)]] ^ Td1[SBox[B(w, 1)]] ^ Td2[SBox[B(w, 2)]] ^ Td3[SBox[B(w, 3)]];
  }
  return true;
}

void AESEncryptBlock(const TAESContext& context, const uint8_t* in, uint8_t* out) {
  RequireValid(context);
  const uint32_t* rk = context.RoundKeys;
  uint32_t s[4], t[4];
  // This is the initial AddRoundKey; rounds 1 to Rounds - 1 then each use one table lookup per
  // byte.
  for (int j = 0; j < 4; ++j) s[j] = LoadWord(in + 4 * j) ^ rk[j];
  for (int r = 1; r < context.Rounds; ++r) {
    // Column j takes row r from column j + r, which performs ShiftRows; the & 3 wraps the column
    // index.
    for (int j = 0; j < 4; ++j)
      t[j] = Te0[B(s[j], 0)] ^ Te1[B(s[(j + 1) & 3], 1)] ^ Te2[B(s[(j + 2) & 3], 2)] ^ Te3[B(s[(j + 3) & 3], 3)] ^
             rk[4 * r + j];
    std::memcpy(s, t, sizeof s);
  }
  // The last round has no MixColumns, so it uses the bare S-box with the same shifts and the final
  // round key.
  const uint32_t* last = rk + 4 * context.Rounds;
  for (int j = 0; j < 4; ++j)
    t[j] = Word(SBox[B(s[j], 0)], SBox[B(s[(j + 1) & 3], 1)], SBox[B(s[(j + 2) & 3], 2)], SBox[B(s[(j + 3) & 3], 3)]) ^
           last[j];
  for (int j = 0; j < 4; ++j) StoreWord(t[j], out + 4 * j);
}

void AESDecryptBlock(const TAESContext& context, const uint8_t* in, uint8_t* out) {
  RequireValid(context);
  const uint32_t* rk = context.RoundKeys;
  uint32_t s[4], t[4];
  // Decryption walks the round keys backwards from the last one, and the shifts use j + 3 and j +
  // 1, which reverses ShiftRows.
  for (int j = 0; j < 4; ++j) s[j] = LoadWord(in + 4 * j) ^ rk[4 * context.Rounds + j];
  for (int r = context.Rounds - 1; r >= 1; --r) {
    for (int j = 0; j < 4; ++j)
      t[j] = Td0[B(s[j], 0)] ^ Td1[B(s[(j + 3) & 3], 1)] ^ Td2[B(s[(j + 2) & 3], 2)] ^ Td3[B(s[(j + 1) & 3], 3)] ^
             rk[4 * r + j];
    std::memcpy(s, t, sizeof s);
  }
  // The final round undoes SubBytes and ShiftRows with InvSBox and adds round key 0, which
  // AESInitDecrypt left untransformed.
  for (int j = 0; j < 4; ++j)
    t[j] = Word(InvSBox[B(s[j], 0)], InvSBox[B(s[(j + 3) & 3], 1)], InvSBox[B(s[(j + 2) & 3], 2)],
                InvSBox[B(s[(j + 1) & 3], 3)]) ^
           rk[j];
  for (int j = 0; j < 4; ++j) StoreWord(t[j], out + 4 * j);
}

void AESCryptBuffer(const uint8_t* key, int keyBits, const uint8_t* input, bool encrypt, int64_t size,
                    uint8_t* output) {
  // Bytes after the last whole block are neither read nor written: for size 40, two blocks are
  // processed and 8 bytes stay as they were.
  if (!input || !output || size < AESBlockSize) return;
  // Raises before initialising, because the Init functions report a bad length only by returning
  // false.
  RequireKeyBits(keyBits);
  TAESContext context;
  if (encrypt)
    AESInitEncrypt(context, key, keyBits);
  else
    AESInitDecrypt(context, key, keyBits);
  const int64_t blocks = size / AESBlockSize;
  for (int64_t k = 0; k < blocks; ++k) {
    const uint8_t* in = input + k * AESBlockSize;
    uint8_t* out = output + k * AESBlockSize;
    if (encrypt)
      AESEncryptBlock(context, in, out);
    else
      AESDecryptBlock(context, in, out);
  }
}

namespace {
bool Truncate(QIODevice* output) {
  // Files are emptied by resizing and a QBuffer is cleared directly; other seekable devices are
  // only rewound, and sequential ones are left as they are.
  if (auto* file = qobject_cast<QFileDevice*>(output)) return file->resize(0) && file->seek(0);
  if (auto* buffer = qobject_cast<QBuffer*>(output)) {
    buffer->seek(0);
    buffer->buffer().clear();
    return true;
  }
  return output->isSequential() || output->seek(0);
}

void WriteAll(QIODevice* output, const char* data, qint64 size) {
  // A short write counts as a failure, so the output cannot end early without an exception.
  if (output->write(data, size) != size) throw Exception(output->errorString());
}
}  // namespace

void AESCryptStream(const QByteArray& key, QIODevice* input, bool encrypt, QIODevice* output) {
  if (!input || !output) return;
  const int keyBits = static_cast<int>(key.size() * 8);
  RequireKeyBits(keyBits);
  const qint64 n = input->size();
  if (n < 1) throw Exception(QString::fromUtf8(Msg::AESInvalidInput));
  if (!encrypt && n % AESBlockSize != 0) throw Exception(QString::fromUtf8(Msg::AESInputNotBlockSize));
  // Example: 20 input bytes make 2 blocks with pad 12. 32 bytes make 2 blocks with pad 0, which
  // enciphering turns into a third block of sixteen 16s, so the last byte always gives the pad
  // length.
  qint64 blocks = n / AESBlockSize + (n % AESBlockSize ? 1 : 0);
  int pad = static_cast<int>(AESBlockSize * blocks - n);
  if (encrypt && pad == 0) {
    pad = AESBlockSize;
    ++blocks;
  }
  if (!input->seek(0) || !Truncate(output)) throw Exception(output->errorString());
  const auto* keyBytes = reinterpret_cast<const uint8_t*>(key.constData());
  uint8_t buffer[AESBlockSize], result[AESBlockSize];
  for (qint64 b = 0; b < blocks; ++b) {
    // Prefilling with the pad value means a short last read leaves exactly the PKCS #7 bytes after
    // the data. When deciphering, the prefill is 0, and the length check above ensures full
    // blocks.
    std::memset(buffer, encrypt ? pad : 0, sizeof buffer);
    qint64 got = 0;
    while (got < AESBlockSize) {  // a short read near the end leaves the pad bytes behind the data
      const qint64 r = input->read(reinterpret_cast<char*>(buffer) + got, AESBlockSize - got);
      if (r < 0) throw Exception(input->errorString());
      if (r == 0) break;
      got += r;
    }
    // Each block goes through AESCryptBuffer, which rebuilds the key schedule for every block.
    AESCryptBuffer(keyBytes, keyBits, buffer, encrypt, AESBlockSize, result);
    if (!encrypt && b == blocks - 1) {
      // The last decrypted byte is the pad count. A count of 0 or above 16 raises; otherwise only
      // the bytes before the pad are written.
      const int p = result[AESBlockSize - 1];
      if (p == 0 || p > AESBlockSize) throw Exception(QString::fromUtf8(Msg::AESPKCSError));
      WriteAll(output, reinterpret_cast<const char*>(result), AESBlockSize - p);
    } else {
      WriteAll(output, reinterpret_cast<const char*>(result), AESBlockSize);
    }
  }
}

QByteArray AESCryptString(const QByteArray& key, const QByteArray& data, bool encrypt) {
  // The copy gives QBuffer a non-const array to wrap, and ReadOnly mode leaves it unchanged.
  QByteArray source = data;
  QBuffer input(&source);
  input.open(QIODevice::ReadOnly);
  QByteArray result;
  QBuffer output(&result);
  output.open(QIODevice::WriteOnly);
  AESCryptStream(key, &input, encrypt, &output);
  output.close();
  return result;
}

QByteArray AESCryptHex(const QByteArray& key, const QByteArray& text, bool encrypt) {
  // Input always goes through HexTextToBin, so invalid hex becomes an empty array, which
  // AESCryptStream rejects with AESInvalidInput.
  const QByteArray result = AESCryptString(key, HexTextToBin(text), encrypt);
  return encrypt ? BinToHexText(result) : result;
}

QByteArray BinToHexText(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

QByteArray HexTextToBin(const QByteArray& text) {
  // Example: "0a1B" gives the bytes 0x0A and 0x1B, while "abc" (odd length) and "zz" give empty
  // arrays.
  if (text.size() < 2 || text.size() % 2 != 0) return QByteArray();
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return QByteArray();
  return QByteArray::fromHex(text);
}

QByteArray CredentialKey() { return QByteArray::fromHex("E1458A969F7194DC4C0A35F162DEC04E"); }

QByteArray ScramblePassword(const QByteArray& text) {
  QByteArray result = text;
  for (char& c : result) c = static_cast<char>(static_cast<uint8_t>(c) ^ ScrambleMask);
  return result;
}

QString ScramblePasswordText(const QString& text, bool* ok) {
  // The text round-trips through Windows-1252 bytes, so each scrambled byte maps back to one
  // character.
  return Windows1252ToText(ScramblePassword(TextToWindows1252(text, ok)));
}
