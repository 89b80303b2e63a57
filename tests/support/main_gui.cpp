#include <QApplication>
#include "FirebirdGuard.h"

#include <gtest/gtest.h>

// Widget tests run on the offscreen platform unless told otherwise.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef HV_FIREBIRD_TEST_BINARY
  const bool firebirdBinary = true;
#else
  const bool firebirdBinary = false;
#endif
  InstallFirebirdGuard(firebirdBinary);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
