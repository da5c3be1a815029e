// The menu bar: the whole bar against the program's tables, shortcut texts, the order in which
// a chosen item is offered (focused control, front window, application), the enabling of the
// items that are not enabled automatically, and the editing items on a focused text field.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "app/MenuBar1.h"

namespace {
// One expected item of the bar; each field is checked against the action the bar returns for the
// same name, so rows must follow the order the menu shows them in.
struct Row {
  const char* name;
  const char* caption;
  const char* keys;   // PortableText of the key sequence; "" = none
  bool autoEnable;
  MenuItemKind kind;
};
using K = MenuItemKind;

// One top-level menu and its rows; its index in Expected() must equal the position of its action
// in the window's QMenuBar.
struct Menu {
  const char* name;
  const char* caption;
  QList<Row> items;
};

// Separators are given caption "-", no keys, auto-enable and kind Separator; only kind,
// auto-enable, isSeparator and an empty shortcut are checked for them.
Row sep(const char* name) { return {name, "-", "", true, K::Separator}; }

// Built once on the first call as a function-local static, so every test compares against the same
// list.
const QList<Menu>& Expected() {
  static const QList<Menu> menus{
      {"FileMenu", "&File",
       {{"FileLoadSettings", "&Load Settings...", "Ctrl+O", true, K::Item},
        {"FileSaveSettings", "&Save Settings...", "Ctrl+S", true, K::Item},
        {"FileSaveAsDefault", "Save As &Default", "Ctrl+Alt+S", true, K::Item},
        sep("UntitledSeparator"),
        {"FileCloseWindow", "&Close Window", "Ctrl+W", true, K::Item},
        {"FilePreferences", "&Preferences...", "", true, K::Prefs},
        sep("UntitledSeparator3"),
        {"FileQuit", "&Quit", "Ctrl+Q", true, K::Quit}}},
      {"EditMenu", "&Edit",
       {{"EditUndo", "&Undo", "Ctrl+Z", true, K::Item},
        sep("UntitledMenu1"),
        {"EditCut", "Cu&t", "Ctrl+X", true, K::Item},
        {"EditCopy", "&Copy", "Ctrl+C", true, K::Item},
        {"EditPaste", "&Paste", "Ctrl+V", true, K::Item},
        {"EditClear", "&Remove", "", false, K::Item},
        sep("UntitledMenu0"),
        {"EditSelectAll", "Select &All", "Ctrl+A", true, K::Item}}},
      {"SpecialMenu", "&Special",
       {{"SpecialFoldersToNewest", "Set &folder dates to most recent content", "Ctrl+1", false,
         K::Item},
        sep("UntitledSeparator2"),
        {"SpecialUpDateAll", "&Update all to newest item", "Ctrl+2", false, K::Item},
        {"SpecialBackDateAll", "&Backdate all to oldest item", "Ctrl+3", false, K::Item},
        sep("UntitledSeparator4"),
        {"SpecialSetModificationToCreation", "Set modification dates  to creation dates",
         "Ctrl+4", false, K::Item},
        {"SpecialSetCreationToModification", "Set creation dates to modification dates",
         "Ctrl+5", false, K::Item}}},
      {"HelpMenu", "&Help",
       {{"HelpHelp", "&Help", "", true, K::Item},
        sep("UntitledSeparator0"),
        {"HelpDonate", "Donate...", "", true, K::Item},
        {"HelpCheckforUpdate", "&Check for Update", "", true, K::Item},
        {"HelpVisitWebsite", "&Visit Website", "", true, K::Item},
        sep("UntitledSeparator1"),
        {"AppleAbout", "About Datovane", "", true, K::AppleMenu}}},
  };
  return menus;
}

// A window taking items by name and recording what reached it.
class Window : public QMainWindow, public MenuHandler {
public:
  // Names this window accepts; HandleMenu refuses every other name so dispatch moves on to the
  // application.
  QStringList takes;
  // Names that reached the window, in the order they arrived.
  QStringList got;
  // The test rewrites this between steps, so each update of the states sees the current list.
  QStringList enables;
  bool HandleMenu(const QString& item) override {
    if (!takes.contains(item)) return false;
    got << item;
    return true;
  }
  // Only switches items on: the test expects a left-out item that is not auto-enabled to be off
  // after each update, so turning items off is left to the bar.
  void EnableMenuItems() override {
    for (const QString& n : enables) MenuBar1::instance()->item(n)->setEnabled(true);
  }
};
}  // namespace

class TestPlatformMenu : public QObject {
  Q_OBJECT
private slots:
  // Clears any front window set by a test so later dispatches follow the active window again.
  void cleanup() { MenuBar1::SetFrontWindowForTest(nullptr); }
  // Drops the shared bar once every test has run.
  void cleanupTestCase() { MenuBar1::release(); }
  void wholeBarMatchesTables();
  void shortcutText_data();
  void shortcutText();
  void dispatchOrder_data();
  void dispatchOrder();
  void enablingBeforeMenuAndShortcut();
  void editItemsActOnFocusedField();
  void controlHandlerSeesKeyboardPaste();
  void quitClosesEveryWindow();
  void barOfAnyTable();
};

// Walks Expected() and the built bar side by side, checking each menu and item is the named,
// shared action the bar hands out.
void TestPlatformMenu::wholeBarMatchesTables() {
  MenuBar1::release();   // a bar just built, before any menu update
  MenuBar1* bar = MenuBar1::instance();
  QMainWindow w;
  // The window's QMenuBar is filled from the current bar's actions.
  InstallMenuBar(&w);
  QMenuBar* qbar = w.menuBar();
  const QList<QAction*> menus = qbar->actions();
  QCOMPARE(menus.size(), Expected().size());
  QStringList menuNames;
  for (const Menu& m : Expected()) menuNames << m.name;
  QCOMPARE(bar->menuNames(), menuNames);

  for (qsizetype i = 0; i < Expected().size(); ++i) {
    const Menu& m = Expected()[i];
    QMenu* qmenu = menus[i]->menu();
    QVERIFY(qmenu);
    QCOMPARE(qmenu->objectName(), QString(m.name));
    QCOMPARE(qmenu->title(), QString(m.caption));
    // Top-level menus are on even though some of their items are not.
    QVERIFY(qmenu->isEnabled());
    QVERIFY(bar->item(m.name));
    const QList<QAction*> items = qmenu->actions();
    QCOMPARE(items.size(), m.items.size());
    for (qsizetype j = 0; j < m.items.size(); ++j) {
      const Row& r = m.items[j];
      const QString where = QString("%1 item %2").arg(m.name).arg(j);
      QAction* a = items[j];
      QVERIFY2(a == bar->item(r.name), qPrintable(where));   // the shared, named action
      QCOMPARE(a->objectName(), QString(r.name));
      QCOMPARE(bar->kind(r.name), r.kind);
      QCOMPARE(bar->autoEnable(r.name), r.autoEnable);
      // A separator's caption and enabled state are not compared.
      if (r.kind == K::Separator) {
        QVERIFY2(a->isSeparator(), qPrintable(where));
        QVERIFY(a->shortcut().isEmpty());
        continue;
      }
      QCOMPARE(a->text(), QString(r.caption));
      // On a bar that has had no update yet, enabled equals auto-enable, so the six manual items
      // start off.
      QCOMPARE(a->isEnabled(), r.autoEnable);
      // PortableText writes Ctrl, so "Ctrl+O" here while the bar's tables may write "Cmd+O".
      QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), QString(r.keys));
    }
  }
  // A second window shows the same actions in its own bar.
  QMainWindow w2;
  InstallMenuBar(&w2);
  // Each window gets its own QMenuBar, yet index 2 (Special) starts with the very same QAction.
  QVERIFY(w2.menuBar() != qbar);
  QCOMPARE(w2.menuBar()->actions()[2]->menu()->actions().first(),
           bar->item("SpecialFoldersToNewest"));
}

// Table texts say Cmd and Option, read as Ctrl and Alt; "Cmd+Cmd+Q" gives plain Ctrl+Q, and empty
// text gives an empty sequence.
void TestPlatformMenu::shortcutText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QKeySequence>("keys");
  QTest::newRow("Cmd") << "Cmd+O" << QKeySequence(Qt::CTRL | Qt::Key_O);
  QTest::newRow("Cmd Option") << "Cmd+Option+S" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
  QTest::newRow("Cmd twice") << "Cmd+Cmd+Q" << QKeySequence(Qt::CTRL | Qt::Key_Q);
  QTest::newRow("digit") << "Cmd+5" << QKeySequence(Qt::CTRL | Qt::Key_5);
  QTest::newRow("none") << "" << QKeySequence();
}

void TestPlatformMenu::shortcutText() {
  QFETCH(QString, text);
  QFETCH(QKeySequence, keys);
  QCOMPARE(MenuBar1::ShortcutFromText(text), keys);
}

// An empty winner means no handler takes the item and Dispatch returns false.
void TestPlatformMenu::dispatchOrder_data() {
  QTest::addColumn<bool>("controlTakes");
  QTest::addColumn<bool>("windowTakes");
  QTest::addColumn<bool>("appTakes");
  QTest::addColumn<QString>("winner");
  QTest::newRow("control first") << true << true << true << "control";
  QTest::newRow("then window") << false << true << true << "window";
  QTest::newRow("then application") << false << false << true << "app";
  QTest::newRow("nobody") << false << false << false << "";
}

void TestPlatformMenu::dispatchOrder() {
  QFETCH(bool, controlTakes);
  QFETCH(bool, windowTakes);
  QFETCH(bool, appTakes);
  QFETCH(QString, winner);
  // Every handler asked appends its level, so the order and the stop point can both be checked.
  QStringList calls;
  Window w;
  InstallMenuBar(&w);
  auto* field = new QLineEdit(&w);
  w.setCentralWidget(field);
  w.show();
  w.activateWindow();
  // Dispatch consults the active window and its focus widget, so both must be settled before
  // binding.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  field->setFocus();
  QCOMPARE(QApplication::focusWidget(), field);

  BindMenuHandler(field, "HelpHelp", [&] { calls << "control"; return controlTakes; });
  BindMenuHandler(&w, "HelpHelp", [&] { calls << "window"; return windowTakes; });
  BindMenuHandler(qApp, "HelpHelp", [&] { calls << "app"; return appTakes; });
  const bool handled = MenuBar1::instance()->Dispatch("HelpHelp");
  // The application binding outlives this test and its lambda captures locals by reference;
  // replacing it keeps later dispatches of HelpHelp from touching them.
  BindMenuHandler(qApp, "HelpHelp", [] { return false; });

  QCOMPARE(handled, !winner.isEmpty());
  // Each in turn until one takes it; nobody after that one.
  QStringList expected{"control"};
  if (!controlTakes) expected << "window";
  if (!controlTakes && !windowTakes) expected << "app";
  QCOMPARE(calls, expected);

  // A window that implements MenuHandler instead of binding is asked the same way.
  Window w2;
  // w2 gets no bar installed and binds nothing; as the active window it is still asked through
  // MenuHandler.
  w2.takes << "HelpDonate";
  w2.show();
  w2.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w2));
  QVERIFY(MenuBar1::instance()->Dispatch("HelpDonate"));
  QCOMPARE(w2.got, QStringList{"HelpDonate"});
}

void TestPlatformMenu::enablingBeforeMenuAndShortcut() {
  Window w;
  InstallMenuBar(&w);
  w.setCentralWidget(new QWidget(&w));
  w.takes << "SpecialFoldersToNewest" << "SpecialUpDateAll";
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  MenuBar1* bar = MenuBar1::instance();
  // Exactly the rows with auto-enable false in Expected().
  const QStringList manual{"EditClear", "SpecialFoldersToNewest", "SpecialUpDateAll",
                           "SpecialBackDateAll", "SpecialSetModificationToCreation",
                           "SpecialSetCreationToModification"};

  // A window that enables nothing: the six stay off, everything else on, menus too.
  bar->item("SpecialUpDateAll")->setEnabled(true);
  // SpecialUpDateAll was switched on just before, so seeing it off afterwards shows the update
  // turns off manual items nobody enables.
  bar->UpdateMenus();
  for (const QString& n : manual) QVERIFY2(!bar->item(n)->isEnabled(), qPrintable(n));
  QVERIFY(bar->item("FileLoadSettings")->isEnabled());
  QVERIFY(bar->item("SpecialMenu")->isEnabled());
  // Ctrl+1 is SpecialFoldersToNewest's key; disabled, it must not reach the window.
  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
  QVERIFY(w.got.isEmpty());

  // The window allows one: its shortcut works, a sibling's does not.
  w.enables << "SpecialFoldersToNewest";
  // No UpdateMenus call here: the key press itself must refresh the states, so Ctrl+1 now fires
  // while Ctrl+2 stays refused although the window takes it.
  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
  QCOMPARE(w.got, QStringList{"SpecialFoldersToNewest"});

  // Opening a menu brings the states up to date as well.
  w.enables = QStringList{"SpecialUpDateAll"};
  // Index 2 is the Special menu in Expected() order.
  QMenu* special = w.menuBar()->actions()[2]->menu();
  special->popup(QPoint(0, 0));
  QVERIFY(QTest::qWaitForWindowExposed(special));
  QVERIFY(bar->item("SpecialUpDateAll")->isEnabled());
  QVERIFY(!bar->item("SpecialFoldersToNewest")->isEnabled());
  special->hide();

  // Another window in front: the main window's rule does not apply.
  QMainWindow other;
  InstallMenuBar(&other);
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  bar->UpdateMenus();
  for (const QString& n : manual) QVERIFY2(!bar->item(n)->isEnabled(), qPrintable(n));
}

void TestPlatformMenu::editItemsActOnFocusedField() {
  QMainWindow w;
  InstallMenuBar(&w);
  auto* field = new QLineEdit("hello", &w);
  w.setCentralWidget(field);
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  field->setFocus();
  MenuBar1* bar = MenuBar1::instance();

  // No handler is bound: the edit items act on the focused QLineEdit by themselves.
  QVERIFY(bar->Dispatch("EditSelectAll"));
  QCOMPARE(field->selectedText(), QString("hello"));
  QVERIFY(bar->Dispatch("EditCopy"));
  QCOMPARE(QApplication::clipboard()->text(), QString("hello"));
  QVERIFY(bar->Dispatch("EditCut"));
  QCOMPARE(field->text(), QString());
  QVERIFY(bar->Dispatch("EditPaste"));
  // Pasting "hello" twice into the emptied field gives "hellohello"; the single undo then removes
  // only the last paste.
  QVERIFY(bar->Dispatch("EditPaste"));
  QCOMPARE(field->text(), QString("hellohello"));
  QVERIFY(bar->Dispatch("EditUndo"));
  QCOMPARE(field->text(), QString("hello"));

  // On a read-only field Cut still counts as handled but leaves the text as it was.
  field->setReadOnly(true);
  QVERIFY(bar->Dispatch("EditSelectAll"));
  QVERIFY(bar->Dispatch("EditCut"));
  QCOMPARE(field->text(), QString("hello"));
  // Not automatically enabled and nobody enables it: nothing happens.
  QVERIFY(!bar->Dispatch("EditClear"));

  // Select All in a list of several selectable rows selects them all.
  auto* list = new QListWidget(&w);
  list->addItems({"a", "b", "c"});
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  w.setCentralWidget(list);
  list->show();
  list->setFocus();
  // ExtendedSelection lets Select All take all three rows.
  QVERIFY(bar->Dispatch("EditSelectAll"));
  QCOMPARE(list->selectedItems().size(), 3);
}

void TestPlatformMenu::controlHandlerSeesKeyboardPaste() {
  // A field that refuses pastes of text that is not a number, bound by item name.
  QMainWindow w;
  InstallMenuBar(&w);
  auto* field = new QLineEdit(&w);
  w.setCentralWidget(field);
  // Returning true claims the paste and stops it; returning false lets the default paste run, so
  // "abc" is dropped and "42" goes in.
  BindMenuHandler(field, "EditPaste", [] {
    bool ok = false;
    QApplication::clipboard()->text().toDouble(&ok);
    return !ok;
  });
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  field->setFocus();

  QApplication::clipboard()->setText("abc");
  // Ctrl+V on the field goes through the same dispatch as the menu item, so the bound handler sees
  // the keyboard paste too.
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(field->text(), QString());
  QApplication::clipboard()->setText("42");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(field->text(), QString("42"));
}

void TestPlatformMenu::quitClosesEveryWindow() {
  struct Closing : QMainWindow {
    QStringList* log;
    QString name;
    void closeEvent(QCloseEvent* e) override {
      *log << name;
      QMainWindow::closeEvent(e);
    }
  };
  QStringList log;
  // Only a has the bar installed; b must close as well.
  Closing a, b;
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  InstallMenuBar(&a);
  a.show();
  b.show();
  QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
  QVERIFY(MenuBar1::instance()->Dispatch("FileQuit"));
  // The order windows close in is not fixed, so the log is sorted before comparing.
  log.sort();
  QCOMPARE(log, (QStringList{"a", "b"}));
  QVERIFY(!a.isVisible() && !b.isVisible());
}

// The machinery holds no menu of its own: windows show the current bar, whatever its table.
void TestPlatformMenu::barOfAnyTable() {
  // With no current bar, installing gives a window no menu widget at all.
  MenuBar1::release();
  QVERIFY(!MenuBar::Current());
  QMainWindow bare;
  InstallMenuBar(&bare);
  QVERIFY(!bare.menuWidget());

  // A table of one Tools menu holding one Run item bound to Cmd+R, none of the program's own
  // menus.
  MenuBar own(QList<MenuSpec>{{{"ToolsMenu", K::Menu, "&Tools", {}, true},
                              {{"ToolsRun", K::Item, "&Run", "Cmd+R", true}}}});
  MenuBar::SetCurrent(&own);
  QMainWindow w;
  InstallMenuBar(&w);
  QCOMPARE(w.menuBar()->actions().size(), 1);
  QCOMPARE(own.menuNames(), QStringList{"ToolsMenu"});
  QVERIFY(!own.item("SpecialUpDateAll"));
  bool ran = false;
  BindMenuHandler(&w, "ToolsRun", [&] { ran = true; return true; });
  // w is never shown, so it is made the front window directly; cleanup clears this for the next
  // test.
  MenuBar::SetFrontWindowForTest(&w);
  QVERIFY(own.Dispatch("ToolsRun"));
  QVERIFY(ran);
}

// Uses QTEST_MAIN because the tests need a QApplication for widgets, clipboard and focus.
QTEST_MAIN(TestPlatformMenu)
#include "test_platform_menu.moc"
