#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

// Texts from the server: UTF-8 when the bytes are valid UTF-8, otherwise single bytes
// (Latin-1), so no byte is lost or turned into a replacement character.
QString FbDecodeText(const QByteArray& bytes);

// One column value of a fetched row. Exact numerics keep their integer and scale, so
// NUMERIC(18,4) reads back digit for digit. Conversions raise Exception when they cannot
// be made (a NULL, a text that is no number, an integer out of range).
class TFbValue {
public:
  enum class TKind { Null, Integer, Double, Text, Date, Time, Timestamp, Boolean, Blob };

  TFbValue() = default;
  static TFbValue Integer(std::int64_t value, int scale = 0);  // value * 10^scale
  static TFbValue Double(double value);
  static TFbValue Text(QByteArray bytes);
  static TFbValue Date(QDate value);
  static TFbValue Time(QTime value);
  static TFbValue Timestamp(QDate date, QTime time);
  static TFbValue Boolean(bool value);
  static TFbValue Blob(QByteArray bytes);

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TKind::Null; }
  int Scale() const { return FScale; }  // 0 or negative for exact numerics

  // Text of the value: numbers without rounding ("12.3400" for NUMERIC(18,4)), dates as
  // yyyy-MM-dd, times as hh:mm:ss[.zzz], timestamps as both; NULL gives the empty text.
  QString AsString() const;
  QByteArray AsBytes() const;  // the raw bytes of a text or blob value, else the UTF-8 of AsString
  std::int64_t AsInt64() const;
  int AsInteger() const;
  double AsDouble() const;
  // Dates and times carry no zone; AsDateTime gives them as local time.
  QDateTime AsDateTime() const;
  QDate AsDate() const;
  QTime AsTime() const;
  bool AsBoolean() const;

private:
  [[noreturn]] void ConversionError(const char* target) const;

  TKind FKind = TKind::Null;
  std::int64_t FInt = 0;
  int FScale = 0;
  double FDouble = 0;
  QByteArray FBytes;
  QDate FDate;  // of Date and Timestamp; 1899-12-30 for Time
  QTime FTime;  // of Time and Timestamp; 00:00 for Date
};
