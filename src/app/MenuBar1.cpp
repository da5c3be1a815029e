/*
 * Keeps the one menu bar in a file-level pointer and describes its menus. instance() builds it on
 * first call and makes it current; release() deletes it. The pointer is also cleared when the
 * application object or the bar itself is destroyed, so a later instance() call builds a fresh bar
 * instead of returning a stale pointer. Table() is the data the MenuBar base is built from.
 */
#include "app/MenuBar1.h"

#include <QCoreApplication>

namespace {
// Null until the first instance() call, and again after release or destruction.
MenuBar1* gInstance = nullptr;
}

MenuBar1* MenuBar1::instance() {
  if (!gInstance) {
    gInstance = new MenuBar1();
    // Made current only when built, so repeated instance() calls do not register it again.
    SetCurrent(gInstance);
  }
  return gInstance;
}

void MenuBar1::release() {
  // The destructor would clear the pointer as well; clearing it here also covers a null pointer.
  delete gInstance;
  gInstance = nullptr;
}

MenuBar1::MenuBar1() : MenuBar(Table()) {
  setObjectName(QStringLiteral("MenuBar1"));
  // Only the pointer is forgotten here, not the bar, so instance() after the application ends
  // cannot hand out a dangling bar.
  if (qApp) connect(qApp, &QObject::destroyed, this, [] { gInstance = nullptr; });
}

MenuBar1::~MenuBar1() {
  // A bar that is not the registered one leaves the pointer alone.
  if (gInstance == this) gInstance = nullptr;
}

QList<MenuSpec> MenuBar1::Table() {
  using K = MenuItemKind;
  // Every separator has the caption "-", no shortcut and is enabled; only its name differs.
  auto sep = [](const char* name) {
    return MenuItemSpec{QString::fromLatin1(name), K::Separator, QStringLiteral("-"), {}, true};
  };
  // Each menu is its own entry followed by its items in display order; the last field of an entry
  // is its enabling.
  return {
      {{"FileMenu", K::Menu, "&File", {}, true},
       {
           {"FileLoadSettings", K::Item, "&Load Settings...", "Cmd+O", true},
           {"FileSaveSettings", K::Item, "&Save Settings...", "Cmd+S", true},
           {"FileSaveAsDefault", K::Item, "Save As &Default", "Cmd+Option+S", true},
           sep("UntitledSeparator"),
           {"FileCloseWindow", K::Item, "&Close Window", "Cmd+W", true},
           {"FilePreferences", K::Prefs, "&Preferences...", {}, true},
           sep("UntitledSeparator3"),
           {"FileQuit", K::Quit, "&Quit", "Cmd+Cmd+Q", true},
       }},
      {{"EditMenu", K::Menu, "&Edit", {}, true},
       {
           {"EditUndo", K::Item, "&Undo", "Cmd+Z", true},
           sep("UntitledMenu1"),
           {"EditCut", K::Item, "Cu&t", "Cmd+X", true},
           {"EditCopy", K::Item, "&Copy", "Cmd+C", true},
           {"EditPaste", K::Item, "&Paste", "Cmd+V", true},
           {"EditClear", K::Item, "&Remove", {}, false},
           sep("UntitledMenu0"),
           {"EditSelectAll", K::Item, "Select &All", "Cmd+A", true},
       }},
      {{"SpecialMenu", K::Menu, "&Special", {}, true},
       {
           {"SpecialFoldersToNewest", K::Item, "Set &folder dates to most recent content", "Cmd+1",
            false},
           sep("UntitledSeparator2"),
           {"SpecialUpDateAll", K::Item, "&Update all to newest item", "Cmd+2", false},
           {"SpecialBackDateAll", K::Item, "&Backdate all to oldest item", "Cmd+3", false},
           sep("UntitledSeparator4"),
           {"SpecialSetModificationToCreation", K::Item,
            "Set modification dates  to creation dates", "Cmd+4", false},
           {"SpecialSetCreationToModification", K::Item,
            "Set creation dates to modification dates", "Cmd+5", false},
       }},
      {{"HelpMenu", K::Menu, "&Help", {}, true},
       {
           {"HelpHelp", K::Item, "&Help", {}, true},
           sep("UntitledSeparator0"),
           {"HelpDonate", K::Item, "Donate...", {}, true},
           {"HelpCheckforUpdate", K::Item, "&Check for Update", {}, true},
           {"HelpVisitWebsite", K::Item, "&Visit Website", {}, true},
           sep("UntitledSeparator1"),
           {"AppleAbout", K::AppleMenu, "About Datovane", {}, true},
       }},
  };
}
