#pragma once
#include <QByteArray>
#include <QString>

// Code page 437, the original IBM PC character set: the ZIP format's encoding of entry names
// that are not flagged as UTF-8 (what Windows tools write, in the OEM code page). Bytes below
// 0x80 are ASCII; the upper half holds accented letters, box drawing and Greek symbols.
QString CodePage437ToText(const QByteArray& bytes);
