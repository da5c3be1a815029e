/*
 * Keeps at most one help window alive, rendering the help text into a read-only area when it is
 * created and restoring its saved place and size, then saving them back when it closes.
 */
#include "info/winHelp.h"
#include "app/App.h"
#include "info/Resources.h"
#include "info/TagText.h"
#include "platform/WindowBuilder.h"
#include "prefs/Preferences.h"
#include <QCloseEvent>
#include <QPointer>
#include <QTextEdit>

namespace {
// Becomes null when the window is deleted on close, so instance() then builds and renders a fresh
// one.
QPointer<winHelp> gHelp;
}

winHelp* winHelp::instance() {
  if (!gHelp) gHelp = new winHelp();
  return gHelp;
}

// Unlike instance(), never creates a window; null when none is open.
winHelp* winHelp::existing() { return gHelp; }

winHelp::winHelp() : QMainWindow(nullptr) {
  setObjectName(QStringLiteral("winHelp"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Help"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  InstallMenuBar(this);
  mUi = new WindowBuilder(this, 400, 400);
  mUi->Build({
      {.name = "HelpField", .kind = ControlKind::TextArea, .left = -1, .top = -1, .width = 402,
       .height = 402, .locks = Lock::All, .tabIndex = 0, .font = {.name = "System", .size = 12}},
  });
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  HelpField = mUi->get<QTextEdit>("HelpField");
  QPalette p = HelpField->palette();
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Base, Qt::white);
  HelpField->setPalette(p);
  HelpField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  HelpField->setTabChangesFocus(true);
  // Read-only: the text can be selected and copied, but shows no caret.
  HelpField->setTextInteractionFlags(Qt::TextSelectableByMouse);

  HelpField_Open();
  Event_Open();
}

winHelp::~winHelp() { delete mUi; }

void winHelp::HelpField_Open() { RenderTagNotation(HelpField, HelpText(), true); }

void winHelp::Event_Open() {
  // Without an App instance no saved settings are applied.
  if (App* app = App::instance()) Preferences::ApplyWindowSettings(app->Pref_WinHelp, this);
}

void winHelp::Event_Close() {
  if (App* app = App::instance()) app->Pref_WinHelp = Preferences::CreateWindowSettings(this);
}

void winHelp::closeEvent(QCloseEvent* event) {
  // Settings are saved before the base class closes the window, which with WA_DeleteOnClose then
  // deletes it.
  Event_Close();
  QMainWindow::closeEvent(event);
}

bool winHelp::FileCloseWindow_Action() {
  close();
  return true;
}

bool winHelp::HandleMenu(const QString& item) {
  if (item == QLatin1String("FileCloseWindow")) return FileCloseWindow_Action();
  // Any other menu item is left to the caller.
  return false;
}
