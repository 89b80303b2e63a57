/*
 * Format walks the template one character at a time, copying plain text and treating each "%" as a
 * directive: an optional "-" flag, a width, a "." precision and a conversion letter. Each
 * directive takes the next FormatArg in order, checks that the argument's variant kind suits the
 * letter, converts it, then pads it with spaces to the width. FormatError raises with the template
 * for a dangling "%", a missing argument, a wrong kind or an unknown letter.
 */
#include "platform/Format.h"

#include "platform/Exception.h"

#include <cmath>

namespace {

[[noreturn]] void FormatError(const QString& templ) {
  throw Exception(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(templ));
}

QString Pad(const QString& s, int width, bool left) {
  // A width no larger than the text leaves it as it is; text is never cut to fit.
  if (width <= s.size()) return s;
  QString fill(width - s.size(), QLatin1Char(' '));
  return left ? s + fill : fill + s;
}

// Minimum digit count for integers, keeping the sign in front.
QString IntDigits(qint64 v, int precision, int base, bool upper) {
  const bool neg = v < 0 && base == 10;
  // Negating v + 1 and adding 1 back avoids signed overflow for the smallest qint64, giving
  // 9223372036854775808; v = -5 gives 4 + 1 = 5. In hex the sign is not split off, so -1 prints as
  // FFFFFFFFFFFFFFFF.
  const quint64 magnitude = neg ? static_cast<quint64>(-(v + 1)) + 1 : static_cast<quint64>(v);
  QString digits = QString::number(magnitude, base);
  if (upper) digits = digits.toUpper();
  // Precision is a minimum digit count: v = -7 with ".3" gives "007" and then "-007".
  if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
  return neg ? QLatin1Char('-') + digits : digits;
}

}  // namespace

QString Format(const QString& templ, std::initializer_list<FormatArg> args) {
  QString out;
  out.reserve(templ.size() + 32);
  auto arg = args.begin();
  const int n = templ.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = templ[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    // A "%" as the template's last character raises.
    if (++i >= n) FormatError(templ);
    if (templ[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      continue;
    }
    bool left = false;
    if (templ[i] == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    int width = 0;
    while (i < n && templ[i].isDigit()) width = width * 10 + templ[i++].digitValue();
    int precision = -1;
    if (i < n && templ[i] == QLatin1Char('.')) {
      precision = 0;
      ++i;
      while (i < n && templ[i].isDigit()) precision = precision * 10 + templ[i++].digitValue();
    }
    // A template that ends after the flags or width, or a directive with no argument left, raises
    // here.
    if (i >= n || arg == args.end()) FormatError(templ);
    const auto& v = arg->Value();
    ++arg;
    QString piece;
    // The letter is matched without regard to case, so "%X" and "%x" both give upper-case hex.
    switch (templ[i].toLower().unicode()) {
      case 's':
        if (!std::holds_alternative<QString>(v)) FormatError(templ);
        piece = std::get<QString>(v);
        // For text, precision is a maximum length: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0) piece.truncate(precision);
        break;
      case 'd':
      case 'u':
        if (!std::holds_alternative<qint64>(v)) FormatError(templ);
        piece = IntDigits(std::get<qint64>(v), precision, 10, false);
        break;
      case 'x':
        if (!std::holds_alternative<qint64>(v)) FormatError(templ);
        piece = IntDigits(std::get<qint64>(v), precision, 16, true);
        break;
      case 'f':
      case 'e':
      case 'g': {
        double d;
        if (!std::holds_alternative<double>(v)) FormatError(templ);
        d = std::get<double>(v);
        const char kind = static_cast<char>(templ[i].toLower().unicode());
        // Without a precision, %f uses 2 decimals, %e 14 and %g 15 significant digits; %f of
        // 3.14159 gives "3.14", and %e writes its exponent letter as "E".
        if (kind == 'f')
          piece = QString::number(d, 'f', precision < 0 ? 2 : precision);
        else if (kind == 'e')
          piece = QString::number(d, 'E', precision < 0 ? 14 : precision);
        else
          piece = QString::number(d, 'g', precision < 0 ? 15 : precision);
        break;
      }
      default: FormatError(templ);
    }
    // "%5d" of 42 gives "   42"; "%-5d" gives "42   ".
    out += Pad(piece, width, left);
  }
  return out;
}
