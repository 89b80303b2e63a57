/*
 * Implements the tagged column value. Each factory sets FKind and fills only the fields that kind
 * reads. Each conversion switches on the kind and parses text on demand. A kind or text it cannot
 * convert ends in ConversionError, which raises with a NULL-specific message or with the value's
 * own text. Exact numerics are kept as an integer plus a decimal scale: AsString renders that pair
 * digit for digit, while AsInt64 and AsDouble compute from it.
 */
#include "database/fb/TFbValue.h"
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include "Messages.h"
#include "platform/Exception.h"
#include "platform/Format.h"

namespace {
// Computes 10^n by repeated multiplication. An n of zero or less gives 1.
std::int64_t Power10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Milliseconds are shown only when nonzero, so 10:05:00.250 but 10:05:00.
QString TimeText(QTime t) { return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")); }
}  // namespace

QString FbDecodeText(const QByteArray& bytes) {
  // The decoder is stateless, so a single invalid sequence anywhere makes the whole text fall back
  // to Latin-1, one character per byte.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return QString::fromLatin1(bytes);
  return text;
}

TFbValue TFbValue::Integer(std::int64_t value, int scale) {
  TFbValue v;
  v.FKind = TKind::Integer;
  v.FInt = value;
  v.FScale = scale;
  return v;
}
TFbValue TFbValue::Double(double value) {
  TFbValue v;
  v.FKind = TKind::Double;
  v.FDouble = value;
  return v;
}
TFbValue TFbValue::Text(QByteArray bytes) {
  TFbValue v;
  v.FKind = TKind::Text;
  v.FBytes = std::move(bytes);
  return v;
}
TFbValue TFbValue::Date(QDate value) {
  TFbValue v;
  v.FKind = TKind::Date;
  v.FDate = value;
  // A date is paired with midnight so that AsDateTime builds a valid QDateTime.
  v.FTime = QTime(0, 0);
  return v;
}
TFbValue TFbValue::Time(QTime value) {
  TFbValue v;
  v.FKind = TKind::Time;
  // A time gets the fixed date 1899-12-30 for the same reason. AsDate on a Time value returns this
  // date.
  v.FDate = QDate(1899, 12, 30);
  v.FTime = value;
  return v;
}
TFbValue TFbValue::Timestamp(QDate date, QTime time) {
  TFbValue v;
  v.FKind = TKind::Timestamp;
  v.FDate = date;
  v.FTime = time;
  return v;
}
TFbValue TFbValue::Boolean(bool value) {
  TFbValue v;
  v.FKind = TKind::Boolean;
  v.FInt = value ? 1 : 0;
  return v;
}
TFbValue TFbValue::Blob(QByteArray bytes) {
  TFbValue v;
  v.FKind = TKind::Blob;
  v.FBytes = std::move(bytes);
  return v;
}

void TFbValue::ConversionError(const char* target) const {
  if (IsNull()) throw Exception(Format(Msg::FbNullConversionFmt, {target}));
  throw Exception(Format(Msg::FbConversionFmt, {AsString(), target}));
}

QString TFbValue::AsString() const {
  switch (FKind) {
    case TKind::Null: return QString();
    case TKind::Integer: {
      // A nonnegative scale multiplies: Integer(12, 2) gives "1200".
      if (FScale >= 0) return QString::number(FInt * Power10(FScale));
      // For example FInt -123400 at scale -4 gives magnitude 123400 and p 10000, so whole 12 and
      // frac "3400", which yields "-12.3400". FInt 5 at scale -2 gives "0.05", because frac is
      // left-padded with zeros to the scale's width.
      const std::int64_t p = Power10(-FScale);
      // Work on the magnitude as unsigned so INT64_MIN keeps its digits.
      const bool negative = FInt < 0;
      const std::uint64_t magnitude =
          negative ? 0 - static_cast<std::uint64_t>(FInt) : static_cast<std::uint64_t>(FInt);
      const QString whole = QString::number(magnitude / static_cast<std::uint64_t>(p));
      const QString frac =
          QString::number(magnitude % static_cast<std::uint64_t>(p)).rightJustified(-FScale, QLatin1Char('0'));
      return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + frac;
    }
    // Doubles are shown with at most 15 significant digits.
    case TKind::Double: return QString::number(FDouble, 'g', 15);
    case TKind::Text:
    case TKind::Blob: return FbDecodeText(FBytes);
    case TKind::Date: return FDate.toString(QStringLiteral("yyyy-MM-dd"));
    case TKind::Time: return TimeText(FTime);
    case TKind::Timestamp: return FDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + TimeText(FTime);
    case TKind::Boolean: return FInt ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  }
  return QString();
}

QByteArray TFbValue::AsBytes() const {
  if (FKind == TKind::Text || FKind == TKind::Blob) return FBytes;
  return AsString().toUtf8();
}

std::int64_t TFbValue::AsInt64() const {
  switch (FKind) {
    case TKind::Integer: {
      if (FScale >= 0) return FInt * Power10(FScale);
      // Round half away from zero, as a decimal value assigned to an integer does.
      const std::int64_t p = Power10(-FScale);
      // C++ division truncates toward zero. For FInt 125 at scale -1, q is 12 and r is 5, and 2*5
      // >= 10 gives 13. For -125, q is -12 and r is -5, which gives -13.
      const std::int64_t q = FInt / p, r = FInt % p;
      if (2 * (r < 0 ? -r : r) >= p) return q + (FInt < 0 ? -1 : 1);
      return q;
    }
    case TKind::Boolean: return FInt;
    case TKind::Double:
      // Only finite doubles below 9.2e18 in magnitude are rounded, which keeps llround within the
      // int64 range.
      if (std::isfinite(FDouble) && std::fabs(FDouble) < 9.2e18) return std::llround(FDouble);
      break;
    case TKind::Text: {
      bool ok = false;
      // Text is trimmed, then it must parse as a whole integer; "12.5" fails and raises.
      const qlonglong v = AsString().trimmed().toLongLong(&ok);
      if (ok) return v;
      break;
    }
    default: break;
  }
  ConversionError("integer");
}

int TFbValue::AsInteger() const {
  const std::int64_t v = AsInt64();
  // Values outside int raise rather than being truncated.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) ConversionError("integer");
  return static_cast<int>(v);
}

double TFbValue::AsDouble() const {
  switch (FKind) {
    case TKind::Integer:
      // Scaled integers become their nearest double, so exactness can be lost here.
      return FScale >= 0 ? static_cast<double>(FInt) * static_cast<double>(Power10(FScale))
                         : static_cast<double>(FInt) / static_cast<double>(Power10(-FScale));
    case TKind::Double: return FDouble;
    case TKind::Boolean: return static_cast<double>(FInt);
    case TKind::Text: {
      bool ok = false;
      const double v = AsString().trimmed().toDouble(&ok);
      if (ok) return v;
      break;
    }
    default: break;
  }
  ConversionError("floating point");
}

QDateTime TFbValue::AsDateTime() const {
  switch (FKind) {
    case TKind::Date:
    case TKind::Time:
    case TKind::Timestamp: return QDateTime(FDate, FTime);
    case TKind::Text: {
      const QString s = AsString().trimmed();
      // Three formats are tried in order: ISO with milliseconds, "yyyy-MM-dd hh:mm:ss", and a
      // plain ISO date taken at midnight.
      QDateTime v = QDateTime::fromString(s, Qt::ISODateWithMs);
      if (!v.isValid()) v = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
      if (!v.isValid()) v = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
      if (v.isValid()) return v;
      break;
    }
    default: break;
  }
  ConversionError("date and time");
}

QDate TFbValue::AsDate() const {
  if (FKind == TKind::Date || FKind == TKind::Timestamp) return FDate;
  return AsDateTime().date();
}

QTime TFbValue::AsTime() const {
  if (FKind == TKind::Time || FKind == TKind::Timestamp) return FTime;
  return AsDateTime().time();
}

bool TFbValue::AsBoolean() const {
  if (FKind == TKind::Boolean) return FInt != 0;
  // An exact numeric is true when its stored integer is nonzero, whatever its scale. Text, even
  // "TRUE", raises.
  if (FKind == TKind::Integer) return FInt != 0;
  ConversionError("boolean");
}
