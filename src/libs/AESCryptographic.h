#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

// Table-driven AES (128-, 192- and 256-bit keys), ECB over whole blocks, a stream mode
// with PKCS #7 pad bytes, and the string and hex-text wrappers through which the product's
// setup INI keeps the master password. Also the one-byte password scramble.
// Everything is stateless; errors are Exception with the finished message.

inline constexpr int AESBlockSize = 16;

// Key schedule of one key for one direction. A plain value: may be copied byte for byte.
struct TAESContext {
  uint32_t RoundKeys[17 * 4];  // Rounds + 1 round keys of four little-endian words are used
  uint16_t Rounds;             // 10, 12 or 14
  uint16_t KeyBits;            // 128, 192 or 256
  uint8_t Valid;               // 1 after a successful initialisation
};

// Key points to KeyBits / 8 bytes. Other KeyBits than 128, 192, 256: not valid, false.
bool AESInitEncrypt(TAESContext& context, const uint8_t* key, int keyBits);
bool AESInitDecrypt(TAESContext& context, const uint8_t* key, int keyBits);
// One 16-byte block; In is read whole before Out is written, so they may be the same.
// A context that is not valid raises.
void AESEncryptBlock(const TAESContext& context, const uint8_t* in, uint8_t* out);
void AESDecryptBlock(const TAESContext& context, const uint8_t* in, uint8_t* out);

// The Size div 16 whole blocks of Input to Output in ECB mode. Nothing when Input or
// Output is missing or Size is below 16; a key of another length raises.
void AESCryptBuffer(const uint8_t* key, int keyBits, const uint8_t* input, bool encrypt, int64_t size, uint8_t* output);

// Reads the whole of Input (seekable) from its start and replaces the content of Output.
// Enciphering adds 1 to 16 PKCS #7 pad bytes; deciphering removes them. The key length
// (16, 24 or 32 bytes) gives the key size. Nothing when either stream is missing.
void AESCryptStream(const QByteArray& key, QIODevice* input, bool encrypt, QIODevice* output);
QByteArray AESCryptString(const QByteArray& key, const QByteArray& data, bool encrypt);
// Input is hex text; the result is hex text when enciphering and the plain bytes when deciphering.
QByteArray AESCryptHex(const QByteArray& key, const QByteArray& text, bool encrypt);

// Two upper-case hex digits per byte, high nibble first.
QByteArray BinToHexText(const QByteArray& bytes);
// One byte per pair of hex digits (either case). Odd length, fewer than two characters or
// any character that is not a hex digit gives an empty result.
QByteArray HexTextToBin(const QByteArray& text);

// The program's fixed AES-128 key of stored credentials.
QByteArray CredentialKey();

inline constexpr uint8_t ScrambleMask = 0xD6;
// Every byte XORed with ScrambleMask; its own inverse.
QByteArray ScramblePassword(const QByteArray& text);
// ScramblePassword on text as the program's files keep it: the characters are Windows-1252
// bytes. Its own inverse for every text the code page holds; *ok (when given) tells whether
// Text fitted the code page (a character outside it is scrambled as '?').
QString ScramblePasswordText(const QString& text, bool* ok = nullptr);
