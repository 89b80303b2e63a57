#include <QCoreApplication>
#include "FirebirdGuard.h"

#include <gtest/gtest.h>

// Tests of the widget-free library: an event loop, no window system.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef HV_FIREBIRD_TEST_BINARY
  const bool firebirdBinary = true;
#else
  const bool firebirdBinary = false;
#endif
  InstallFirebirdGuard(firebirdBinary);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
