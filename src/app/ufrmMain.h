#pragma once
#include <QMainWindow>

// The main window and update controller (placeholder until the window lands).
class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr) : QMainWindow(parent) {}
  void Start() { show(); }
};
