// The start routine: SIGXFSZ ignored, file types, the application object with its menu bar,
// then App::Run: the hand-over to a copy that runs already, or the six menu items of App, the
// main window (hidden), App's open event, the main window's open event, the documents named on
// the command line, and the event loop.
#include "app/App.h"
#include "engine/FileTypes.h"

#include <csignal>

int main(int argc, char** argv) {
  // Under a file-size limit a write fails with EFBIG and is reported like any failed save,
  // instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  FileTypes1::Initialize();
  App app(argc, argv);
  return app.Run(app.arguments().mid(1));
}
