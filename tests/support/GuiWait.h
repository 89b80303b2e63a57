#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Processes events until Done holds or Ms milliseconds passed; returns Done's last answer.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Processes events for Ms milliseconds.
inline void ProcessEventsFor(int ms) {
  WaitUntil([] { return false; }, ms);
}
