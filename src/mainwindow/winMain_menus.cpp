// winMain: the window's menu commands and the enabling of Remove and the Special commands.
#include "mainwindow/winMain.h"
#include "engine/FileListModel.h"
#include "platform/Menus.h"
#include "prefs/winPrefs.h"
#include <QAction>

namespace {
// The items whose automatic enabling is off; only this window enables them.
const char* const kListItems[] = {"EditClear",
                                  "SpecialFoldersToNewest",
                                  "SpecialUpDateAll",
                                  "SpecialBackDateAll",
                                  "SpecialSetCreationToModification",
                                  "SpecialSetModificationToCreation"};
}

// Ties each menu item name to its handler, and hooks Event_EnableMenuItems in as the enabler. The
// names here must match those in kListItems for the six items this window enables itself.
void winMain::AddMenuHandlers() {
  BindMenuHandler(this, "FilePreferences", [this] { return FilePreferences_Action(); });
  BindMenuHandler(this, "EditClear", [this] { return EditClear_Action(); });
  BindMenuHandler(this, "FileCloseWindow", [this] { return FileCloseWindow_Action(); });
  BindMenuHandler(this, "FileLoadSettings", [this] { return FileLoadSettings_Action(); });
  BindMenuHandler(this, "FileSaveSettings", [this] { return FileSaveSettings_Action(); });
  BindMenuHandler(this, "SpecialFoldersToNewest", [this] { return SpecialFoldersToNewest_Action(); });
  BindMenuHandler(this, "SpecialUpDateAll", [this] { return SpecialUpDateAll_Action(); });
  BindMenuHandler(this, "SpecialBackDateAll", [this] { return SpecialBackDateAll_Action(); });
  BindMenuHandler(this, "SpecialSetCreationToModification",
                  [this] { return SpecialSetCreationToModification_Action(); });
  BindMenuHandler(this, "SpecialSetModificationToCreation",
                  [this] { return SpecialSetModificationToCreation_Action(); });
  BindMenuHandler(this, "FileSaveAsDefault", [this] { return FileSaveAsDefault_Action(); });
  BindMenuEnabler(this, [this] { Event_EnableMenuItems(); });
}

// List commands need three things: no worker running, a model, and at least one row. For example,
// an empty list or a drop still being read leaves Remove and the Special commands off. The null
// check on mFileModel comes before ListCount.
bool winMain::ListCommandsAllowed() const {
  return !AnyWorkerRunning() && mFileModel && mFileModel->ListCount() > 0;
}

// This only ever turns items on. When list commands are not allowed it returns at once and leaves
// the items as they are. A name missing from the current bar is skipped.
void winMain::Event_EnableMenuItems() {
  if (!ListCommandsAllowed())
    return;
  MenuBar* bar = MenuBar::Current();
  // With no current menu bar there is nothing to enable.
  if (!bar) return;
  for (const char* name : kListItems)
    if (QAction* item = bar->item(QString::fromLatin1(name)))
      item->setEnabled(true);
}

bool winMain::FilePreferences_Action() {
  winPrefs::instance()->ShowWithin(this);
  return true;
}

bool winMain::EditClear_Action() {
  // The enabling rule again: a command can also arrive while the menus were last brought up
  // to date in another state.
  if (ListCommandsAllowed())
    DeleteItem(true);
  return true;
}

bool winMain::FileCloseWindow_Action() {
  close();
  return true;
}

bool winMain::FileLoadSettings_Action() {
  // A null FolderItem makes LoadSettings ask for a file through an open dialog.
  LoadSettings(FolderItem());
  return true;
}

bool winMain::FileSaveSettings_Action() {
  // Passing false asks the user for a destination. FileSaveAsDefault_Action passes true, which
  // writes default.dvs with no dialog.
  SaveSettings(false);
  return true;
}

bool winMain::FileSaveAsDefault_Action() {
  SaveSettings(true);
  return true;
}

// Each Special command checks ListCommandsAllowed again, as EditClear does, before it calls Run.
// Run can still stop at its caution dialog, or on a date field that does not parse.
bool winMain::SpecialFoldersToNewest_Action() {
  if (ListCommandsAllowed())
    Run(RunKind::FoldersToNewest);
  return true;
}

bool winMain::SpecialUpDateAll_Action() {
  if (ListCommandsAllowed())
    Run(RunKind::UpDateAll);
  return true;
}

bool winMain::SpecialBackDateAll_Action() {
  if (ListCommandsAllowed())
    Run(RunKind::BackDateAll);
  return true;
}

bool winMain::SpecialSetModificationToCreation_Action() {
  if (ListCommandsAllowed())
    Run(RunKind::SetModificationToCreation);
  return true;
}

bool winMain::SpecialSetCreationToModification_Action() {
  if (ListCommandsAllowed())
    Run(RunKind::SetCreationToModification);
  return true;
}
