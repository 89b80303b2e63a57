#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <optional>

// What the test update server answers and what it remembers. Every number of an answer is
// kept as text, so a test can send whatever a server might (such as "7,5" under language
// 1031, or "abc"). An empty optional leaves the element out of the answer; an empty text
// sends an empty element.

// The update check answer of one edition.
struct TCheckAnswer {
  std::optional<QString> Language = QString("1033");
  std::optional<QString> ExeVer = QString("7.7");
  std::optional<QString> Reset;
  std::optional<QString> CurrentVer3 = QString("0");
  std::optional<QString> MetadataVer3 = QString("0.000");
  std::optional<QString> Message;
};

// A web-site account. User and password are compared byte for byte with the decoded query.
struct TLoginAccount {
  QByteArray User;
  QByteArray Password;
  std::optional<QString> Level = QString("2");
  std::optional<QString> Id = QString("1");
};

// The answer to a client version report.
struct TReportAnswer {
  std::optional<QString> Code = QString("200");
  std::optional<QString> Description = QString("OK");
};

// Misbehaviour on demand, for one path or for every request.
struct TFault {
  enum class TKind { None, Status, MalformedXml, Stall, Break };
  TKind Kind = TKind::None;
  int Status = 500;            // TKind::Status: the HTTP status answered, with a small HTML error page
  std::size_t StallAfter = 0;  // TKind::Stall, TKind::Break: body bytes sent before the transfer stops
  int DelayMs = 0;             // any kind: wait this long before answering
  int Times = -1;              // how many matching requests it affects; -1 = all of them

  static TFault HttpStatus(int status) {
    TFault f;
    f.Kind = TKind::Status;
    f.Status = status;
    return f;
  }
  static TFault Malformed() {
    TFault f;
    f.Kind = TKind::MalformedXml;
    return f;
  }
  static TFault Stall(std::size_t afterBytes) {
    TFault f;
    f.Kind = TKind::Stall;
    f.StallAfter = afterBytes;
    return f;
  }
  // Sends that many body bytes, then closes the connection (a line that breaks).
  static TFault Break(std::size_t afterBytes) {
    TFault f;
    f.Kind = TKind::Break;
    f.StallAfter = afterBytes;
    return f;
  }
  static TFault Delay(int ms) {
    TFault f;
    f.DelayMs = ms;
    return f;
  }
};

// What the server offers beside each package archive as "<archive>.sha256" (unless such a
// file lies beside the archive): its SHA-256 as sha256sum prints it, nothing (404), or a wrong one.
enum class TChecksums { Offered, Missing, Wrong };

// One request as the server received it.
struct TRecordedRequest {
  QByteArray Method;
  QByteArray Path;                               // percent-decoded
  QByteArray RawQuery;                           // as sent, without the "?"
  QList<QPair<QByteArray, QByteArray>> Params;   // decoded, in the order sent
  QList<QPair<QByteArray, QByteArray>> Headers;  // as sent
  int Status = 0;                                // the status answered (0 while the answer is being prepared)
  QByteArray RemoteAddress;  // the address the request came from (a proxy's, when it came through one)

  bool HasParam(const QByteArray& name) const;
  QByteArray Param(const QByteArray& name) const;   // the first value, empty when absent
  QByteArray Header(const QByteArray& name) const;  // compared without case; empty when absent
};
