/*
 * One MenuBar owns a QAction per table entry, looked up by name, and every window's QMenuBar shows
 * those same actions. Choosing an item or pressing its shortcut reaches Dispatch, which first runs
 * UpdateMenus (disable the items without automatic enabling, then let the front window re-enable
 * some), then offers the name along the focus chain, to the front window and to the application
 * object, before Quit and the editing defaults. Handlers and enablers sit in one process-wide hash
 * keyed by their owner and are removed when it is destroyed. ShortcutWatch, installed on the
 * application, refreshes the enabling before a shortcut is matched.
 */
#include "platform/Menus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QVBoxLayout>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// Read by InstallMenuBar and ShortcutWatch; the bar's destructor and the application's destruction
// reset it to nullptr.
MenuBar* gCurrent = nullptr;
// A function-local static is built on first use, whatever the order of static initialisation.
std::function<void()>& QuitSequence() {
  static std::function<void()> sequence;
  return sequence;
}
// A QPointer turns null when the window dies; gFrontOverridden stays true, so FrontWindow then
// returns nullptr instead of the active window.
QPointer<QWidget> gFrontForTest;
bool gFrontOverridden = false;

struct Bindings {
  QHash<QString, std::function<bool()>> handlers;
  std::function<void()> enabler;
};
QHash<QObject*, Bindings>& AllBindings() {
  static QHash<QObject*, Bindings> b;
  return b;
}

// The destroyed connection is made only when the owner has no entry yet, so each owner gets one;
// operator[] then creates the empty entry.
Bindings& BindingsOf(QObject* owner) {
  auto& all = AllBindings();
  if (!all.contains(owner))
    QObject::connect(owner, &QObject::destroyed, [owner] { AllBindings().remove(owner); });
  return all[owner];
}

// Offers the item to one object: its bound handler first, then its MenuHandler interface.
bool OfferTo(QObject* target, const QString& item) {
  if (!target) return false;
  auto& all = AllBindings();
  auto it = all.constFind(target);
  if (it != all.constEnd()) {
    auto h = it->handlers.constFind(item);
    if (h != it->handlers.constEnd() && *h) {
      auto handler = *h;  // the handler may unbind or destroy its owner
      if (handler()) return true;
    }
  }
  // A bound handler that returns false still lets the same object's own HandleMenu try the item.
  if (auto* mh = dynamic_cast<MenuHandler*>(target)) return mh->HandleMenu(item);
  return false;
}

// The editing items on a focused text field, when no handler took them.
bool EditDefault(const QString& item) {
  // Once a text field has the focus, each of the six editing names counts as handled even when
  // read-only makes it do nothing, so Dispatch reports true.
  QWidget* focus = QApplication::focusWidget();
  if (auto* le = qobject_cast<QLineEdit*>(focus)) {
    const bool ro = le->isReadOnly();
    if (item == QLatin1String("EditUndo")) { if (!ro) le->undo(); return true; }
    // Cut on a read-only field copies instead, leaving the text as it is.
    if (item == QLatin1String("EditCut")) { if (ro) le->copy(); else le->cut(); return true; }
    if (item == QLatin1String("EditCopy")) { le->copy(); return true; }
    if (item == QLatin1String("EditPaste")) { if (!ro) le->paste(); return true; }
    if (item == QLatin1String("EditClear")) { if (!ro) le->del(); return true; }
    if (item == QLatin1String("EditSelectAll")) { le->selectAll(); return true; }
    return false;
  }
  // One generic lambda serves both QTextEdit and QPlainTextEdit, which share these method names.
  auto textOps = [&](auto* te) {
    const bool ro = te->isReadOnly();
    if (item == QLatin1String("EditUndo")) { if (!ro) te->undo(); return true; }
    if (item == QLatin1String("EditCut")) { if (ro) te->copy(); else te->cut(); return true; }
    if (item == QLatin1String("EditCopy")) { te->copy(); return true; }
    if (item == QLatin1String("EditPaste")) { if (!ro) te->paste(); return true; }
    if (item == QLatin1String("EditClear")) {
      // Deletes the selection through a copy of the cursor; with nothing selected the text stays.
      if (!ro) te->textCursor().removeSelectedText();
      return true;
    }
    if (item == QLatin1String("EditSelectAll")) { te->selectAll(); return true; }
    return false;
  };
  if (auto* te = qobject_cast<QTextEdit*>(focus)) return textOps(te);
  if (auto* pe = qobject_cast<QPlainTextEdit*>(focus)) return textOps(pe);
  // Select All in a list selects every row, as the list's own key would.
  if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
    // A list that allows one selected row, or none, is left alone and the item stays unhandled.
    if (item == QLatin1String("EditSelectAll") &&
        view->selectionMode() != QAbstractItemView::NoSelection &&
        view->selectionMode() != QAbstractItemView::SingleSelection) {
      view->selectAll();
      return true;
    }
  }
  return false;
}

// A QMainWindow is judged by its menu widget, any other window by its direct QMenuBar children;
// either must carry the dvMenuBar property that CreateMenuBar sets, so windows without the shared
// bar keep their keys.
bool HasOurMenuBar(QWidget* window) {
  if (!window) return false;
  if (auto* main = qobject_cast<QMainWindow*>(window))
    return main->menuWidget() && main->menuWidget()->property("dvMenuBar").toBool();
  const auto bars = window->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  for (const QMenuBar* bar : bars)
    if (bar->property("dvMenuBar").toBool()) return true;
  return false;
}

// Brings the menus up to date before a shortcut is matched, and lets our menu items win over
// a text field's built-in keys (so a number field's paste check sees keyboard pastes too).
class ShortcutWatch : public QObject {
public:
  explicit ShortcutWatch(MenuBar* bar) : QObject(bar), mBar(bar) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Each MenuBar installs its own watch; only the current bar's watch acts.
    if (event->type() != QEvent::ShortcutOverride || gCurrent != mBar) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !HasOurMenuBar(w->window())) return false;
    // The combination includes the modifiers, matching the single-key sequences ShortcutFromText
    // builds.
    const QKeySequence pressed(ke->keyCombination());
    QAction* match = mBar->ActionForShortcut(pressed);
    if (!match) return false;
    // Enabling is refreshed for the front window before the result is read; a disabled match
    // returns false, so the text field keeps its built-in key.
    mBar->UpdateMenus();
    // Swallowed unaccepted: the focus widget does not claim the key, the shortcut fires.
    return match->isEnabled();
  }

private:
  MenuBar* mBar;
};

}  // namespace

MenuBar::MenuBar(const QList<MenuSpec>& table) : QObject(nullptr), mTable(table) {
  setObjectName(QStringLiteral("MenuBar"));
  if (qApp) {
    // The filter is a child of the bar, so it is deleted with it and Qt drops it from the
    // application's filters.
    qApp->installEventFilter(new ShortcutWatch(this));
    connect(qApp, &QObject::destroyed, this, [this] {
      if (gCurrent == this) gCurrent = nullptr;
    });
  }
  // Menu titles become actions too, recorded with an empty menu name.
  auto make = [this](const MenuItemSpec& controlSpec, const QString& menu) {
    auto* a = new QAction(this);
    a->setObjectName(controlSpec.name);
    if (controlSpec.kind == MenuItemKind::Separator) {
      a->setSeparator(true);
    } else {
      a->setText(controlSpec.caption);
      a->setShortcut(ShortcutFromText(controlSpec.shortcut));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    switch (controlSpec.kind) {
      case MenuItemKind::Prefs: a->setMenuRole(QAction::PreferencesRole); break;
      case MenuItemKind::Quit: a->setMenuRole(QAction::QuitRole); break;
      case MenuItemKind::AppleMenu: a->setMenuRole(QAction::AboutRole); break;
      default: a->setMenuRole(QAction::NoRole); break;
    }
    // Items that are not enabled automatically start disabled, as after every menu update.
    a->setEnabled(controlSpec.autoEnable);
    // Menu titles and separators get no triggered connection, so they never reach Dispatch.
    if (controlSpec.kind == MenuItemKind::Item || controlSpec.kind == MenuItemKind::Prefs ||
        controlSpec.kind == MenuItemKind::Quit || controlSpec.kind == MenuItemKind::AppleMenu) {
      const QString name = controlSpec.name;
      connect(a, &QAction::triggered, this, [this, name] { Dispatch(name); });
    }
    // A repeated name replaces the earlier entry: lookups and BuildMenu then give the later
    // action, while the earlier one lives on as a child of the bar.
    mItems.insert(controlSpec.name, Entry{a, controlSpec, menu});
  };
  for (const MenuSpec& m : mTable) {
    make(m.menu, QString());
    for (const MenuItemSpec& it : m.items) make(it, m.menu.name);
  }
}

MenuBar::~MenuBar() {
  if (gCurrent == this) gCurrent = nullptr;
}

MenuBar* MenuBar::Current() { return gCurrent; }

void MenuBar::SetCurrent(MenuBar* bar) { gCurrent = bar; }

// Every part but the last is a modifier; unknown words are skipped. "Cmd+Shift+Z" gives
// Ctrl+Shift+Z; "Control" maps to Meta.
QKeySequence MenuBar::ShortcutFromText(const QString& text) {
  if (text.isEmpty()) return {};
  const QStringList parts = text.split(QLatin1Char('+'));
  Qt::KeyboardModifiers mods;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString m = parts[i].trimmed();
    if (m.compare(QLatin1String("Cmd"), Qt::CaseInsensitive) == 0) mods |= Qt::ControlModifier;
    else if (m.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0) mods |= Qt::AltModifier;
    else if (m.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0) mods |= Qt::ShiftModifier;
    else if (m.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0) mods |= Qt::MetaModifier;
  }
  // Only the first key of the parsed sequence is used; an unparsable last part, such as the empty
  // one "Cmd++" leaves, gives no shortcut.
  const QKeySequence key = QKeySequence::fromString(parts.last().trimmed(), QKeySequence::PortableText);
  if (key.isEmpty()) return {};
  return QKeySequence(QKeyCombination(mods, key[0].key()));
}

QAction* MenuBar::item(const QString& name) const {
  auto it = mItems.constFind(name);
  return it == mItems.constEnd() ? nullptr : it->action;
}

QStringList MenuBar::menuNames() const {
  QStringList names;
  for (const MenuSpec& m : mTable) names << m.menu.name;
  return names;
}

bool MenuBar::autoEnable(const QString& name) const {
  auto it = mItems.constFind(name);
  return it == mItems.constEnd() || it->controlSpec.autoEnable;
}

MenuItemKind MenuBar::kind(const QString& name) const {
  auto it = mItems.constFind(name);
  return it == mItems.constEnd() ? MenuItemKind::Item : it->controlSpec.kind;
}

// A linear scan in name order, so of two items sharing a shortcut the one whose name sorts first
// wins.
QAction* MenuBar::ActionForShortcut(const QKeySequence& keys) const {
  if (keys.isEmpty()) return nullptr;
  for (const Entry& e : mItems)
    if (!e.action->shortcut().isEmpty() && e.action->shortcut() == keys) return e.action;
  return nullptr;
}

// The title action must exist in mItems; the menu then follows its text and enabled state through
// changed, and opening the menu refreshes the enabling.
QMenu* MenuBar::BuildMenu(const MenuSpec& controlSpec, QWidget* parent) {
  QAction* title = item(controlSpec.menu.name);
  auto* menu = new QMenu(title->text(), parent);
  menu->setObjectName(controlSpec.menu.name);
  menu->setEnabled(title->isEnabled());
  connect(title, &QAction::changed, menu, [menu, title] {
    menu->setTitle(title->text());
    menu->setEnabled(title->isEnabled());
  });
  connect(menu, &QMenu::aboutToShow, this, &MenuBar::UpdateMenus);
  for (const MenuItemSpec& it : controlSpec.items) menu->addAction(item(it.name));
  return menu;
}

QMenuBar* MenuBar::CreateMenuBar(QWidget* parent) {
  auto* bar = new QMenuBar(parent);
  bar->setObjectName(objectName());
  bar->setProperty("dvMenuBar", true);
  // Kept inside the window rather than handed to the platform's global bar, so each window shows
  // its own.
  bar->setNativeMenuBar(false);
  for (const MenuSpec& m : mTable) bar->addMenu(BuildMenu(m, bar));
  return bar;
}

QWidget* MenuBar::FrontWindow() {
  if (gFrontOverridden) return gFrontForTest.data();
  return QApplication::activeWindow();
}

void MenuBar::SetFrontWindowForTest(QWidget* window) {
  gFrontForTest = window;
  gFrontOverridden = window != nullptr;
}

// Without a front window the non-automatic items just stay disabled. A bound enabler takes the
// place of EnableMenuItems; the two never both run. The enabler is copied before the call so it
// may rebind itself.
void MenuBar::UpdateMenus() {
  for (const Entry& e : mItems)
    if (!e.controlSpec.autoEnable) e.action->setEnabled(false);
  QWidget* front = FrontWindow();
  if (!front) return;
  auto& all = AllBindings();
  auto it = all.constFind(front);
  if (it != all.constEnd() && it->enabler) {
    auto enabler = it->enabler;
    enabler();
  } else if (auto* mh = dynamic_cast<MenuHandler*>(front)) {
    mh->EnableMenuItems();
  }
}

bool MenuBar::Dispatch(const QString& name) {
  QAction* a = item(name);
  if (!a || a->isSeparator()) return false;
  UpdateMenus();
  if (!a->isEnabled()) return false;

  QWidget* front = FrontWindow();
  // The focused control, and the controls that contain it, inside the front window.
  QWidget* focus = QApplication::focusWidget();
  if (focus && front && focus->window() == front) {
    // Walks up from the focus widget, stopping below the front window so that the window gets its
    // one offer at the next step. A focus widget in some other window is skipped entirely.
    for (QWidget* w = focus; w && w != front; w = w->parentWidget())
      if (OfferTo(w, name)) return true;
  }
  if (OfferTo(front, name)) return true;
  if (OfferTo(qApp, name)) return true;

  // Quit falls back to QuitApplication only when no handler took it.
  if (name == QLatin1String("FileQuit")) {
    QuitApplication();
    return true;
  }
  return EditDefault(name);
}

void MenuBar::SetQuitSequence(std::function<void()> sequence) { QuitSequence() = std::move(sequence); }

void MenuBar::QuitApplication() {
  if (QuitSequence()) {
    // Copied first, so the sequence may replace itself while it runs.
    auto sequence = QuitSequence();
    sequence();
    return;
  }
  // Each window's close event gets its say (and stores its geometry) before the loop ends.
  QApplication::closeAllWindows();
  // A visible top-level that is not a popup menu means a window refused to close, so the event
  // loop keeps running.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->inherits("QMenu")) return;
  QCoreApplication::quit();
}

void InstallMenuBar(QMainWindow* window) {
  if (gCurrent) window->setMenuBar(gCurrent->CreateMenuBar(window));
}

void InstallMenuBar(QDialog* window) {
  if (!gCurrent) return;
  auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
  if (!layout) {
    layout = new QVBoxLayout(window);
    // No margins or spacing, so the bar sits flush at the top of the dialog.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  layout->setMenuBar(gCurrent->CreateMenuBar(window));
}

void BindMenuHandler(QObject* owner, const QString& item, std::function<bool()> handler) {
  if (!owner) return;
  // QHash::insert replaces an earlier handler for the same item name.
  BindingsOf(owner).handlers.insert(item, std::move(handler));
}

void BindMenuEnabler(QObject* owner, std::function<void()> enabler) {
  if (!owner) return;
  BindingsOf(owner).enabler = std::move(enabler);
}
