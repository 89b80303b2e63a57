#include <QCoreApplication>
#include "FirebirdGuard.h"

#include <gtest/gtest.h>

// Tests of the widget-free library: an event loop, no window system.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InstallFirebirdGuardForThisBinary();
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
