// The start routine: file types, the application object with its menu bar, the six menu items
// of App, the main window (hidden), then App's open event, the main window's open event, the
// documents named on the command line, and the event loop.
#include <exception>

#include "app/App.h"
#include "app/FileTypes.h"

int main(int argc, char** argv) {
  FileTypes1::Initialize();
  App app(argc, argv);
  // At quit every window still open gets its close event (storing its geometry) before the
  // preferences are written, once.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&app] {
    QApplication::closeAllWindows();
    app.Event_Close();
  });
  try {
    app.AddMenuHandlers();
    app.MakeDefaultView();
    // Every argument is a document: a file manager opens a settings file by passing its path.
    app.Launch(app.arguments().mid(1));
  } catch (...) {
    app.Event_UnhandledException(std::current_exception());
    return 1;  // a crash is never reported as success
  }
  // Exceptions from event handlers reach App::notify, which reports them.
  return app.exec();
}
