/*
 * Helpers for reading the update server's XML answers. The answer's locale identifier picks the
 * decimal separator for its numbers. Required values raise when absent, and version numbers split
 * into integer and scaled fraction parts. IsUpdaterOutdated compares such parts against this
 * program's own version.
 */
#include "web/ServerAnswers.h"

#include "Messages.h"
#include "libs/TXMLConfig.h"
#include "libs/UpdaterVersion.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <cmath>

namespace {

// One row of the lookup table: a Windows locale identifier and the character its numbers use as
// decimal separator.
struct TLocaleSeparator {
  int LocaleId;
  char Separator;
};

// Decimal separators of the Windows locales the server is known to answer in, and their
// near relatives.
constexpr TLocaleSeparator kSeparators[] = {
    {1025, '.'}, {1028, '.'}, {1029, ','}, {1030, ','}, {1031, ','}, {1032, ','}, {1033, '.'}, {1034, ','}, {1035, ','},
    {1036, ','}, {1037, '.'}, {1038, ','}, {1040, ','}, {1041, '.'}, {1042, '.'}, {1043, ','}, {1044, ','}, {1045, ','},
    {1046, ','}, {1048, ','}, {1049, ','}, {1050, ','}, {1051, ','}, {1053, ','}, {1055, ','}, {1058, ','}, {1060, ','},
    {2052, '.'}, {2055, '.'}, {2057, '.'}, {2058, '.'}, {2060, ','}, {2064, '.'}, {2067, ','}, {2070, ','}, {3079, ','},
    {3081, '.'}, {3082, ','}, {3084, ','}, {4105, '.'}, {4108, '.'}, {5129, '.'}, {6153, '.'},
};

QVariant RequiredValue(const TXMLConfig& config, const QString& section, const QString& key) {
  const QVariant value = config.ReadValue(section, key);
  // A null value, whether the element is missing or empty, raises with "section/key" in the
  // message.
  if (value.isNull()) throw Exception(Format(Msg::AnswerValueMissingFmt, {section + QLatin1Char('/') + key}));
  return value;
}

}  // namespace

QChar LocaleDecimalSeparator(int localeId) {
  for (const auto& entry : kSeparators)
    if (entry.LocaleId == localeId) return QLatin1Char(entry.Separator);
  // Identifiers not in the table fall back to '.'.
  return QLatin1Char('.');
}

int ReadRequiredInteger(const TXMLConfig& config, const QString& section, const QString& key) {
  // The returned value is only a presence check. ReadInteger does the conversion, and its default
  // of 0 is never reached for a missing value.
  RequiredValue(config, section, key);
  return config.ReadInteger(section, key, 0);
}

double ReadRequiredFloat(const TXMLConfig& config, const QString& section, const QString& key, QChar decimalSeparator) {
  const QString text = RequiredValue(config, section, key).toString();
  // No digit grouping: "7,500" in a "." locale is a wrong number, not 7500.
  if (decimalSeparator == QLatin1Char('.') && text.contains(QLatin1Char(',')))
    throw Exception(Format(Msg::InvalidFloatFmt, {text}));
  return config.ReadFloat(section, key, 0, decimalSeparator);
}

TVersionParts SplitVersion(double value, int scale) {
  // Rounding the scaled fraction rather than truncating absorbs binary error. 7.1 at scale 1000
  // gives a fraction of 99.9999…, which rounds to 100, where truncation would give 99.
  const double major = std::trunc(value);
  // nearbyint rounds in the default mode: to nearest, an exact half to the even neighbour.
  return {static_cast<int>(major), static_cast<int>(std::nearbyint((value - major) * scale))};
}

bool IsUpdaterOutdated(double requiredVersion) {
  const TVersionParts own = SplitVersion(UpdaterVersion, 100);
  const TVersionParts required = SplitVersion(requiredVersion, 100);
  // Major parts decide first and minor parts only break a tie. Against an own 7.7 (7, 70), a
  // required 7.8 (7, 80) or 8.0 (8, 0) is outdated, while 7.65 (7, 65) is not.
  return required.Major > own.Major || (required.Major == own.Major && required.Minor > own.Minor);
}

QString TrimServerText(const QString& text) {
  // Blank covers every code up to ' ' and also any character QChar::isSpace accepts, so Unicode
  // spaces are trimmed too.
  auto blank = [](QChar c) { return c.unicode() <= ' ' || c.isSpace(); };
  qsizetype begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}
