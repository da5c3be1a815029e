#pragma once
// The menu machinery: a MenuBar, built from a table of menus and items, holds every item as a
// named QAction; every top-level window shows its own QMenuBar built from those same actions.
// The program makes one bar (MenuBar1, app/MenuBar1.h, holds its table) and it becomes the
// current one, which InstallMenuBar shows. A chosen item is offered by name to the focused
// control, then to the front window, then to the application object; what none of them takes
// gets the default handling (Quit, and the editing items on a focused text field).
//
//   // A window or control takes items by implementing MenuHandler ...
//   class winHelp : public QMainWindow, public MenuHandler {
//     bool HandleMenu(const QString& item) override {
//       if (item == "FileCloseWindow") { close(); return true; }
//       return false;
//     }
//   };
//   winHelp::winHelp() { InstallMenuBar(this); }
//   // ... or by binding a handler to an item name on any object (unbound when it dies):
//   BindMenuHandler(this, "EditClear", [this] { return EditClear_Action(); });
//   BindMenuEnabler(this, [this] { MenuBar::Current()->item("EditClear")->setEnabled(true); });
//
// Before a menu opens and before a shortcut is acted on, items whose automatic enabling is off
// are disabled, then the front window's EnableMenuItems (or its bound enabler) runs.
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

class MenuHandler {
public:
  virtual ~MenuHandler() = default;
  // True when the item was handled; false passes it on.
  virtual bool HandleMenu(const QString& item) = 0;
  // Front window only: enable the items whose automatic enabling is off.
  virtual void EnableMenuItems() {}
};

enum class MenuItemKind { Menu, Item, Separator, Prefs, Quit, AppleMenu };

struct MenuItemSpec {
  QString name;
  MenuItemKind kind = MenuItemKind::Item;
  QString caption;     // "&" marks the access key; "-" is a separator
  QString shortcut;    // "Cmd+O", "Cmd+Option+S"; empty = none
  bool autoEnable = true;
};

struct MenuSpec {
  MenuItemSpec menu;
  QList<MenuItemSpec> items;
};

class MenuBar : public QObject {
  Q_OBJECT
public:
  // Builds the menus and items of the table, in its order.
  explicit MenuBar(const QList<MenuSpec>& table);
  ~MenuBar() override;

  // The bar the windows show: the last one made current, nullptr when there is none.
  static MenuBar* Current();
  static void SetCurrent(MenuBar* bar);

  // "Cmd+Option+S" -> Ctrl+Alt+S ("Cmd" is Ctrl, "Option" is Alt, repeated modifiers count once).
  static QKeySequence ShortcutFromText(const QString& text);

  // Any menu, item or separator by name; nullptr when there is none.
  QAction* item(const QString& name) const;
  QStringList menuNames() const;
  bool autoEnable(const QString& name) const;
  MenuItemKind kind(const QString& name) const;

  // A new menu bar for a window, showing the shared actions.
  QMenuBar* CreateMenuBar(QWidget* parent);
  // The item whose shortcut is these keys, or nullptr.
  QAction* ActionForShortcut(const QKeySequence& keys) const;

  // Disables the items whose automatic enabling is off, then lets the front window enable
  // what it allows.
  void UpdateMenus();
  // Offers the item to the focused control, the front window, the application object, then
  // the default handling. Returns whether anything handled it. A disabled item (after
  // UpdateMenus) does nothing.
  bool Dispatch(const QString& item);

  // The window that counts as "in front": the active window, or the one set for tests.
  static QWidget* FrontWindow();
  static void SetFrontWindowForTest(QWidget* window);   // nullptr restores the real one

  // Default handling of Quit: the application's quit sequence when it has one; else close
  // every top-level window (their close events store their geometry), then quit unless a
  // window refused to close.
  static void QuitApplication();
  // The application's own quit sequence (empty: none).
  static void SetQuitSequence(std::function<void()> sequence);

private:
  QMenu* BuildMenu(const MenuSpec& controlSpec, QWidget* parent);

  struct Entry {
    QAction* action = nullptr;
    MenuItemSpec controlSpec;
    QString menu;
  };
  QList<MenuSpec> mTable;
  QMap<QString, Entry> mItems;
};

// Gives the window its own menu bar built from the current bar's actions (none when there is
// no current bar). A dialog gets it on top of its layout; build its controls afterwards
// (WindowBuilder puts them below the bar).
void InstallMenuBar(QMainWindow* window);
void InstallMenuBar(QDialog* window);

// Binds a handler for one item name to an object (a window, a control or the application);
// it is dropped when the object is destroyed. A later binding for the same name replaces it.
void BindMenuHandler(QObject* owner, const QString& item, std::function<bool()> handler);
// Binds the menu-enabling step of a window.
void BindMenuEnabler(QObject* owner, std::function<void()> enabler);
