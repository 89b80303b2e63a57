/*
 * Helpers that write, read and deliberately damage files, failing the current gtest test through
 * its assertion macros.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

void WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
  // An ASSERT in a void helper returns only from this helper; the calling test goes on unless it
  // checks for a fatal failure.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(data), data.size()) << path.toStdString();
  f.close();
  if (permissions) {
    ASSERT_TRUE(QFile::setPermissions(path, permissions)) << path.toStdString();
  }
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void DamageFile(const QString& path) {
  QByteArray bytes = ReadFile(path);
  ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
  // For example, a 30-byte file has bytes 10, 17 and 24 XORed with the same mask, and its first
  // third stays intact.
  for (qsizetype i = bytes.size() / 3; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  WriteFile(path, bytes);
}
