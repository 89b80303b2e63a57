#pragma once
#include "TTestDatabase.h"
#include "TfrmMainTestAccess.h"

#include <QApplication>
#include <memory>

// A main window whose database connection points at a fresh test database.
class TWindowDatabaseTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QApplication::setQuitOnLastWindowClosed(false);
    FWindow = std::make_unique<TfrmMainTestAccess>();
    Db().Configure(FWindow->U().Database());
  }
  void TearDown() override {
    FWindow.reset();
    TDatabaseTest::TearDown();
  }

  std::unique_ptr<TfrmMainTestAccess> FWindow;
};
