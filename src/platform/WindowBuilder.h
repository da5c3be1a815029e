#pragma once
// The window engine: a window's controls come from a table in code, one row per control, the
// way our layouts are drawn up: name, kind, parent, rectangle in WINDOW coordinates, resize
// locks, tab index, state at creation, caption, help tag and font.
//
//   class winFoo : public QMainWindow {
//     WindowBuilder mUi{this, 300, 200};           // content size 300 x 200
//     ...
//     winFoo() {
//       InstallMenuBar(this);                        // platform/Menus.h: in-window menu bar
//       mUi.Build({
//         {.name = "GroupA", .kind = ControlKind::GroupBox, .left = 10, .top = 10,
//          .width = 280, .height = 100, .locks = Lock::All, .tabIndex = 0, .caption = "A:"},
//         {.name = "chkB", .kind = ControlKind::CheckBox, .parent = "GroupA", .left = 20,
//          .top = 30, .width = 100, .height = 20, .tabIndex = 0, .value = 1, .caption = "B"},
//         {.name = "pbGo", .kind = ControlKind::PushButton, .left = 210, .top = 170,
//          .width = 80, .height = 20, .locks = Lock::Right | Lock::Bottom, .tabIndex = 1,
//          .caption = "Go", .role = PushRole::Default},
//         {.name = "stNum", .kind = ControlKind::Custom, ...,
//          .factory = [](QWidget* p) { return new NumberField(p); }},
//       });
//       auto* chkB = mUi.get<QCheckBox>("chkB");
//     }
//   };
//
// Rows are created in table order (a parent before its children). Children of a group box or
// canvas are given in window coordinates too; the engine converts them. Every control's
// objectName is its name; radio buttons with .index >= 0 form a control array (one exclusive
// QButtonGroup per name, id = index). After Build the tab order follows the tab indexes (within
// a parent, parents in the order of their own tab index). On resize a control locked to two
// opposite edges of its parent stretches; locked to the far edge only, it moves.
// A default button takes Return and Enter, a cancel button Escape. Once a window has been
// built, a key held down presses a button once, in any window or box of the program: its
// repeats press nothing, whether Qt flags them or they come as X11 sends a held key, a release
// and a press with one timestamp.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QApplication;
class QButtonGroup;
class QShortcut;
class QTimer;

namespace Lock {
enum : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
}

enum class ControlKind {
  GroupBox,      // QGroupBox, caption = title
  CheckBox,      // QCheckBox, value != 0 = ticked
  RadioButton,   // QRadioButton, value != 0 = chosen
  PushButton,    // QPushButton
  Label,         // QLabel, plain text; multiline = word wrap
  TextField,     // QLineEdit, caption = initial text
  TextArea,      // QTextEdit, read-only
  ProgressBar,   // QProgressBar, value and maximum (maximum 0 = indeterminate)
  ProgressWheel, // ProgressWheel below
  Canvas,        // plain QWidget; paint it through a Custom factory if it draws
  Custom,        // factory(parent) creates the widget
};

enum class PushRole { Normal, Default, Cancel };

// "System" is the standard control font (13 px), "SmallSystem" its small variant (11 px).
struct FontSpec {
  QString name = QStringLiteral("System");
  int size = 0;          // pixels; 0 = the font's default size
  bool bold = false;
  bool italic = false;
};

// Layout rows are written with designated initializers that name only the columns they need.
// Every member has a default initializer, so g++ has no missing column to warn about.
struct ControlSpec {
  QString name{};
  ControlKind kind = ControlKind::Canvas;
  QString parent{};      // empty = the window's content
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  unsigned locks = Lock::Left | Lock::Top;
  int tabIndex = -1;     // -1 = takes no part in the tab order
  bool enabled = true;
  bool visible = true;
  int value = 0;         // check box / radio: ticked; progress bar: value
  int maximum = 100;     // progress bar
  QString caption{};
  QString helpTag{};     // tooltip; a lone carriage return is a line break
  FontSpec font{};
  int index = -1;        // element index of a control array (radio groups)
  bool multiline = false;            // labels: wrap over several lines
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;  // labels
  PushRole role = PushRole::Normal;  // push buttons
  std::function<QWidget*(QWidget* parent)> factory{};  // Custom
};

class WindowBuilder {
public:
  // window: a QMainWindow (a central widget of the content size is made) or any other
  // top-level widget (it is the content itself). The window is sized to the content plus its
  // menu bar, if any, whenever Build runs.
  WindowBuilder(QWidget* window, int contentWidth, int contentHeight);

  // Creates the rows in order, then sets the tab order. Can be called again to add rows.
  void Build(const QList<ControlSpec>& rows);
  QWidget* Add(const ControlSpec& row);

  QWidget* window() const { return mWindow; }
  QWidget* content() const { return mContent; }

  // Lookup by name; for a control array, element 0. nullptr when there is no such control.
  QWidget* control(const QString& name) const;
  QAbstractButton* element(const QString& arrayName, int index) const;
  // Checked lookup for code that wires up its own table: a name that is not in the table or a
  // control of another class is a fault in the code, so it throws instead of handing back a
  // nullptr that would only fail later, somewhere else.
  template <class T> T* get(const QString& name) const { return Checked<T>(control(name), name); }
  template <class T> T* get(const QString& arrayName, int index) const {
    return Checked<T>(element(arrayName, index), arrayName + '(' + QString::number(index) + ')');
  }
  QButtonGroup* array(const QString& arrayName) const;
  QStringList names() const { return mOrder; }

  // Applies the tab order from the tab indexes of every row built so far.
  void ApplyTabOrder();

  // Content size (without the menu bar); also resizes the window to fit.
  void SetContentSize(int width, int height);

private:
  template <class T> static T* Checked(QObject* control, const QString& what) {
    if (T* typed = dynamic_cast<T*>(control)) return typed;
    FailLookup(what, control != nullptr);
  }
  [[noreturn]] static void FailLookup(const QString& what, bool found);

  struct Entry {
    QWidget* widget = nullptr;
    QString parent;
    int tabIndex = -1;
    int seq = 0;
  };
  QWidget* mWindow;
  QWidget* mContent;
  QMap<QString, Entry> mByName;       // arrays by "name#index" as well
  QMap<QString, QButtonGroup*> mArrays;
  QList<Entry> mEntries;
  QStringList mOrder;
};

// Converts a help tag to tooltip text (a lone carriage return becomes a line break).
QString HelpTagToToolTip(const QString& helpTag);
// The pixel font for a font description.
QFont PixelFont(const FontSpec& font);
// Fusion style and the 13 px system font for the whole application; run once at start.
void InstallAppLook(QApplication& app);
// Escape in the window presses the button, once however long the key is held.
QShortcut* MakeEscapeShortcut(QWidget* window, QAbstractButton* button);

// A spinning wheel: turns while visible and enabled.
class ProgressWheel : public QWidget {
public:
  explicit ProgressWheel(QWidget* parent = nullptr);
protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
private:
  QTimer* mTimer;
  int mStep = 0;
};
