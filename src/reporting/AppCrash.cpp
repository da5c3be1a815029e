// The application's crash path: every exception that no code catches ends here.
#include "app/App.h"
#include "app/SingleInstance.h"
#include "mainwindow/winMain.h"
#include "platform/Date.h"
#include "reporting/CrashReport.h"
#include "reporting/winErr.h"

#include <QEvent>

#include <cstdio>
#include <cstdlib>

bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    Event_UnhandledException(std::current_exception());
    return false;
  }
}

bool App::Event_UnhandledException(std::exception_ptr error) {
  // One report per run: exceptions while the crash window is up (or after it) are ignored.
  static bool crashed = false;
  if (crashed) return false;
  crashed = true;
  const Date now;

  // A run in progress must not write another date: its next slice is dropped, so the body
  // stays where it yielded, and should anything resume it, it finds Cancel set.
  if (winMain* w = winMain::existing()) {
    w->Cancel = true;
    for (Worker* worker : {&w->threadChangeDate, &w->threadReadFolderItems})
      if (worker->IsRunning()) QCoreApplication::removePostedEvents(worker, QEvent::MetaCall);
  }

  const QString report = BuildCrashReport(now, DescribeException(error));
  winErr::instance()->ShowError(report);
  // A crash is a failure, whatever the user chose in the window.
  if (!mLoopRunning) {
    // Before the event loop runs a quit request would be lost and start-up would carry on:
    // the program ends here.
    if (mInstance) mInstance->Close();
    std::fflush(nullptr);
    std::_Exit(1);
  }
  QCoreApplication::exit(1);
  return false;
}
