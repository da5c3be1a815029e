/*
 * Runs the Preferences dialog as one shared instance that deletes itself when closed. Opening
 * copies App's three flags into the check boxes under the GUISet guard. OK copies them back,
 * rebuilds the main window's list and writes the preferences before closing; Cancel, Close Window
 * and the close box only close. When the user unchecks Show Warning, a confirmation is asked, and
 * Cancel re-checks the box.
 */
#include "prefs/winPrefs.h"
#include "app/App.h"
#include "mainwindow/winMain.h"
#include "platform/Menus.h"
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

namespace {
// A guarded pointer: it turns null once the dialog, deleted on close, is gone, so instance() then
// builds a fresh one.
QPointer<winPrefs> gPrefs;
}

winPrefs* winPrefs::instance() {
  if (!gPrefs) gPrefs = new winPrefs();
  return gPrefs;
}

winPrefs* winPrefs::existing() { return gPrefs; }

winPrefs::winPrefs() : QDialog(nullptr) {
  setObjectName(QStringLiteral("winPrefs"));
  // Closing destroys the dialog and clears gPrefs, so no state of the boxes survives a close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Preferences"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setSizeGripEnabled(false);
  // Like every window of the program it has the menu bar, so Quit and Close Window reach it.
  InstallMenuBar(this);
  BindMenuHandler(this, QStringLiteral("FileCloseWindow"), [this] {
    close();   // the same as the close box: nothing is stored
    return true;
  });
  // Lays out the controls on a 355 by 210 area; the names given here are what get<> looks up
  // below.
  mUi = new WindowBuilder(this, 355, 210);
  const QString cr2 = QStringLiteral("\r\r");
  mUi->Build({
      {.name = "btnOK", .kind = ControlKind::PushButton, .left = 255, .top = 170, .width = 80,
       .height = 20, .locks = Lock::Left | Lock::Bottom, .tabIndex = 9, .caption = "OK",
       .role = PushRole::Default},
      {.name = "btnCancel", .kind = ControlKind::PushButton, .left = 163, .top = 170, .width = 80,
       .height = 20, .locks = Lock::Left | Lock::Bottom, .tabIndex = 10, .caption = "Cancel",
       .role = PushRole::Cancel},
      {.name = "GroupMisc", .kind = ControlKind::GroupBox, .left = 20, .top = 21, .width = 315,
       .height = 131, .tabIndex = 13, .caption = "Datovane Options"},
      {.name = "chkShowDateColumns", .kind = ControlKind::CheckBox, .parent = "GroupMisc",
       .left = 28, .top = 49, .width = 262, .height = 20, .tabIndex = 0,
       .caption = "Show Date Colums in File List",
       .helpTag = "Show Date Columns" + cr2 +
                  "Shows or hides the creation and modification date columns in the file list."},
      {.name = "chkShowWarning", .kind = ControlKind::CheckBox, .parent = "GroupMisc", .left = 28,
       .top = 73, .width = 299, .height = 20, .tabIndex = 1,
       .caption = "Show Warning before changing dates",
       .helpTag = "Show Warning before changing dates" + cr2 +
                  "If unchecked, warnings to the user before applying any date changes are "
                  "disabled." +
                  cr2 + "USE THIS WITH CAUTION!"},
      {.name = "chkUpdateCheck", .kind = ControlKind::CheckBox, .parent = "GroupMisc", .left = 28,
       .top = 122, .width = 295, .height = 20, .tabIndex = 2,
       .caption = "Check for updates at startup"},
  });
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  btnOK = mUi->get<QPushButton>("btnOK");
  btnCancel = mUi->get<QPushButton>("btnCancel");
  GroupMisc = mUi->get<QGroupBox>("GroupMisc");
  chkShowDateColumns = mUi->get<QCheckBox>("chkShowDateColumns");
  chkShowWarning = mUi->get<QCheckBox>("chkShowWarning");
  chkUpdateCheck = mUi->get<QCheckBox>("chkUpdateCheck");

  connect(btnOK, &QPushButton::clicked, this, &winPrefs::btnOK_Action);
  connect(btnCancel, &QPushButton::clicked, this, &winPrefs::btnCancel_Action);
  // toggled fires for changes made in code as well; GUISet keeps SetGUI from asking.
  connect(chkShowWarning, &QCheckBox::toggled, this, &winPrefs::chkShowWarning_Action);

  // Runs after the connections, so the toggled signals from loading the boxes reach
  // chkShowWarning_Action, where GUISet makes it return at once.
  Event_Open();
}

winPrefs::~winPrefs() { delete mUi; }

void winPrefs::ShowWithin(QWidget* window) {
  // Reparenting happens only while hidden and only to a new owner; the current flags keep it a
  // dialog, and the size is saved and restored around the call.
  if (!isVisible() && window && parentWidget() != window) {
    const QSize keep = size();
    setParent(window, windowFlags());  // a sheet is a window-modal dialog here
    resize(keep);
  }
  // Without an owner the dialog is modeless. A visible dialog is only brought forward; otherwise
  // open() shows it without blocking.
  setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
  if (isVisible()) {
    raise();
    activateWindow();
  } else {
    open();
  }
}

void winPrefs::Event_Open() { SetGUI(); }

void winPrefs::SetGUI() {
  GUISet = true;
  if (App* app = App::instance()) {
    chkUpdateCheck->setChecked(app->Pref_UpdateCheck);
    chkShowDateColumns->setChecked(app->Pref_ShowDateColumns);
    chkShowWarning->setChecked(app->Pref_ShowWarning);
  }
  GUISet = false;
}

void winPrefs::GetGUI() {
  if (App* app = App::instance()) {
    app->Pref_UpdateCheck = chkUpdateCheck->isChecked();
    app->Pref_ShowDateColumns = chkShowDateColumns->isChecked();
    app->Pref_ShowWarning = chkShowWarning->isChecked();
  }
  // Rebuilds the main window's list, when one exists, so a changed date-column setting shows at
  // once.
  if (winMain* w = winMain::existing()) w->InitializeList();
}

void winPrefs::btnOK_Action() {
  GetGUI();
  // GetGUI runs first so that WritePrefs saves the new flags.
  if (App* app = App::instance()) app->WritePrefs();
  close();
}

void winPrefs::btnCancel_Action() { close(); }

void winPrefs::chkShowWarning_Action() {
  if (GUISet) return;
  // Only turning warnings off needs confirmation; turning them on passes silently.
  if (chkShowWarning->isChecked()) return;
  const QString text =
      QStringLiteral("If warnings are disabled, dates will be changed immediately after pressing "
                     "the \"Go\" button.") +
      QStringLiteral("\n\n") + QStringLiteral("Are you sure that this is what you want?");
  // Re-checking fires toggled again, but the box is then checked, so the handler returns without
  // asking.
  if (MsgBox(text, 305, QStringLiteral("Caution")) == MsgCancel) chkShowWarning->setChecked(true);
}
