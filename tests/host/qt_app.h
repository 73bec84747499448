#pragma once
// One QApplication for the whole test binary, created on first use on the main thread.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "folio-host-tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down after main() has returned crashes once a file dialog has
  // run (its platform helpers are already gone), and the process ends right after anyway.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

/// Spins the event loop until `done` holds or `ms` pass.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}
