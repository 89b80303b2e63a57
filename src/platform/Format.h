#pragma once
#include <QString>
#include <initializer_list>
#include <variant>

// One argument of Format: text, integer or floating point.
class FormatArg {
public:
  FormatArg(const QString& s) : FValue(s) {}
  FormatArg(const char* s) : FValue(QString::fromUtf8(s)) {}
  FormatArg(int v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(unsigned v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(long v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(long long v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(unsigned long v) : FValue(static_cast<qint64>(v)) {}
  FormatArg(double v) : FValue(v) {}
  const std::variant<QString, qint64, double>& Value() const { return FValue; }

private:
  std::variant<QString, qint64, double> FValue;
};

// printf-style formatting of the message table's templates:
// %s, %d, %u, %x (upper-case hex), %f (two decimals unless a precision is given), %e, %g, %%,
// each with optional "-", width and ".precision". "." is the decimal separator.
// A directive without an argument or with an argument of the wrong kind raises Exception.
QString Format(const QString& templ, std::initializer_list<FormatArg> args = {});
