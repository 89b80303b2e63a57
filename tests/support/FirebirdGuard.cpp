#include "FirebirdGuard.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
constexpr const char* kClientLibrary = "libfbclient.so.2";

bool ClientLibraryLoaded() {
  void* handle = dlopen(kClientLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

class TFirebirdGuardListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (FReported || !ClientLibraryLoaded()) return;
    FReported = true;  // the library stays loaded: name only the first test that loaded it
    ADD_FAILURE() << FirebirdMisplacedMessage().toStdString();
  }
  bool FReported = false;
};

bool GGuarded = false;
}  // namespace

bool FirebirdTestsAllowed() { return !GGuarded; }

QString FirebirdMisplacedMessage() {
  return QStringLiteral(
      "this test loads the Firebird client library (it attaches to the server) in a test binary "
      "that runs with the exit leak scan; move it to tests/db/, whose binary carries the CTest "
      "label \"firebird\" and runs without it");
}

void InstallFirebirdGuard(bool firebirdBinary) {
  if (firebirdBinary) return;
  GGuarded = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFirebirdGuardListener);
}

bool ChildLoadedClientLibrary(const QString& logPrefix, qint64 pid) {
  QFile log(logPrefix + QLatin1Char('.') + QString::number(pid));
  if (!log.open(QIODevice::ReadOnly)) return false;
  const bool loaded = log.readAll().contains(QByteArray("file=") + kClientLibrary);
  log.close();
  log.remove();
  return loaded;
}
