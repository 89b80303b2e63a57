#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder per test, removed afterwards; also points the all-users data folder
// and the registry file at it so no test touches the machine's own.
class TTestEnvironment {
public:
  TTestEnvironment();
  ~TTestEnvironment();
  QString Path() const { return FDir.path(); }
  QString File(const QString& name) const { return FDir.filePath(name); }
  // The Updater's data folder below this test's all-users data folder, with its trailing "/".
  QString UpdaterDataFolder() const;

private:
  QTemporaryDir FDir;
  QByteArray FOldAppData, FOldRegistry;
  bool FHadAppData, FHadRegistry;
};
