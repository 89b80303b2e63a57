#pragma once
#include <QChar>
#include <QString>

class TXMLConfig;

// Rules for reading the update server's answers.

// The decimal separator of the number format of a Windows locale identifier (1033, 1031...).
// Identifiers the table does not know use ".".
QChar LocaleDecimalSeparator(int localeId);

// Required values: a missing or empty element raises Exception naming it; a text that does not
// convert raises the store's conversion error.
int ReadRequiredInteger(const TXMLConfig& config, const QString& section, const QString& key);
double ReadRequiredFloat(const TXMLConfig& config, const QString& section, const QString& key, QChar decimalSeparator);

// A version number split into its integer part and its fraction in units of 1/Scale
// (100 for the Updater's version, 1000 for metadata versions), rounded half to even.
struct TVersionParts {
  int Major = 0;
  int Minor = 0;
};
TVersionParts SplitVersion(double value, int scale);

// True when the server requires an Updater newer than this one (7.7: major 7, minor 70).
bool IsUpdaterOutdated(double requiredVersion);

// Text without the blanks and control characters around it.
QString TrimServerText(const QString& text);
