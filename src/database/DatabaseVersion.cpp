#include "database/DatabaseVersion.h"

namespace {
// A whole number with an optional sign; blanks around it (a CHAR column pads) are ignored.
int NumberOrZero(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}
}  // namespace

TMetadataVersion ParseMetadataVersion(const QString& text) {
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point < 0) return {0, NumberOrZero(text)};
  return {NumberOrZero(text.left(point)), NumberOrZero(text.mid(point + 1))};
}
