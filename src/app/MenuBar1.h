#pragma once
// The program's menu bar: File, Edit, Special and Help with their items, captions, shortcuts and
// enabling. The windows show it through InstallMenuBar and find its items by name
// (MenuBar::Current()); the code that serves an item binds to that name (platform/Menus.h).
#include "platform/Menus.h"

class MenuBar1 : public MenuBar {
  Q_OBJECT
public:
  // The one menu bar, built on first use and made the current one.
  static MenuBar1* instance();
  // Drops the instance (end of program, or between tests).
  static void release();
  ~MenuBar1() override;

  // The menus and their items in order.
  static QList<MenuSpec> Table();

private:
  MenuBar1();
};
