#pragma once
#include "platform/Exception.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Small file and error helpers shared by the tests.

// Writes Data to Path, creating its folders; fails the test when it cannot. Permissions
// are applied when given.
void WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions = {});
// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// The message of the Exception that Body raises ("" when it raises none).
template <class F>
QString FailureOf(F body) {
  try {
    body();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

// Flips bytes of the file's last two thirds, as a damaged copy would have them.
void DamageFile(const QString& path);
