/*
 * Turns version texts into numbers. The four numbers come from the platform-prefixed head, and a
 * "Firebird X.Y" tail overrides the major and minor. The client's text has its head rewritten to
 * match.
 */
#include "database/fb/TFbVersion.h"
#include <QRegularExpression>
#include "database/fb/TFbClientLibrary.h"

TFbVersion ParseFbVersion(const QString& text) {
  TFbVersion v;
  v.Text = text;
  // For "LI-V6.3.11.33637 Firebird 3.0" this gives 6, 3, 11 and 33637, and the tail then sets the
  // major and minor to 3 and 0.
  static const QRegularExpression numbers(QStringLiteral("^[A-Z0-9]{2}-[A-Z](\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)"));
  static const QRegularExpression tail(QStringLiteral("Firebird\\s+(\\d+)\\.(\\d+)"));
  const auto m = numbers.match(text);
  if (m.hasMatch()) {
    v.Major = m.captured(1).toInt();
    v.Minor = m.captured(2).toInt();
    v.Release = m.captured(3).toInt();
    v.Build = m.captured(4).toInt();
  }
  const auto t = tail.match(text);
  if (t.hasMatch()) {
    v.Major = t.captured(1).toInt();
    v.Minor = t.captured(2).toInt();
  }
  return v;
}

TFbVersion FbClientVersion(const TFbClientLibrary& library) {
  char buffer[512] = {};  // the call takes no size; its texts are far shorter
  library.isc_get_client_version(buffer);
  TFbVersion v = ParseFbVersion(QString::fromLatin1(buffer));
  // "LI-V6.3.11.33637 Firebird 3.0" becomes "LI-V3.0.11.33637 Firebird 3.0", as the server
  // itself reports the client.
  static const QRegularExpression compat(QStringLiteral("^([A-Z0-9]{2}-[A-Z])\\d+\\.\\d+\\."));
  // The head is rewritten only when some number was parsed; otherwise the text stays as the
  // library returned it.
  if (v.Major > 0) v.Text.replace(compat, QStringLiteral("\\1%1.%2.").arg(v.Major).arg(v.Minor));
  return v;
}
