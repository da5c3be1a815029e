// The start routine: file types, the application object with its menu bar, then App::Run: the
// hand-over to a copy that runs already, or the six menu items of App, the main window
// (hidden), App's open event, the main window's open event, the documents named on the command
// line, and the event loop.
#include "app/App.h"
#include "engine/FileTypes.h"

int main(int argc, char** argv) {
  FileTypes1::Initialize();
  App app(argc, argv);
  return app.Run(app.arguments().mid(1));
}
