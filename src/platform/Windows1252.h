#pragma once
#include <QByteArray>
#include <QString>

// The Windows-1252 code page (the "ANSI" code page of the product's Windows files).
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same number, as Windows maps them, so every byte string
// survives the round trip bytes -> text -> bytes unchanged.

QString Windows1252ToText(const QByteArray& bytes);

// Characters the code page cannot hold become '?'; *ok (when given) tells whether all fitted.
QByteArray TextToWindows1252(const QString& text, bool* ok = nullptr);
