#pragma once
#include <QByteArray>

// The reversible text encoding of stored form values with a key: every byte XORed with the
// key's byte at the same position (the key repeats), written as two lower-case hex digits.

// An empty key leaves the bytes as they are (only the hex form remains).
QByteArray XorHexEncode(const QByteArray& key, const QByteArray& text);
// The inverse: a trailing odd digit is ignored; a pair that is not hexadecimal decodes as a
// blank (32) before the key is applied.
QByteArray XorHexDecode(const QByteArray& key, const QByteArray& hex);
