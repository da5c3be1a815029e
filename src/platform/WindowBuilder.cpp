#include "platform/WindowBuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "platform/Anchor.h"
#include "platform/Exceptions.h"

namespace {
constexpr int kSystemPx = 13;
constexpr int kSmallSystemPx = 11;

QString ArrayKey(const QString& name, int index) {
  return name + QLatin1Char('#') + QString::number(index);
}

// Only dialogs give a default button its Return key; a document window gets the same from
// this filter: Return or Enter that no control took presses the window's default button.
class DefaultButtonFilter : public QObject {
public:
  static constexpr auto kName = "dvDefaultButtonFilter";
  explicit DefaultButtonFilter(QWidget* window) : QObject(window), mWindow(window) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != mWindow || event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The keys and modifiers a dialog answers to; Shift+Enter and the like are left alone.
    const bool plain = ke->modifiers() == Qt::NoModifier ||
                       (ke->modifiers() == Qt::KeypadModifier && ke->key() == Qt::Key_Enter);
    if (!plain || (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)) return false;
    for (QPushButton* b : mWindow->findChildren<QPushButton*>()) {
      if (b->isDefault() && b->window() == mWindow && b->isEnabled() && b->isVisible()) {
        b->click();
        return true;
      }
    }
    return false;
  }

private:
  QWidget* mWindow;
};

// A key held down repeats; a button takes only its first press. Return, Enter and Escape
// repeated at a button or at a window (where a dialog's default and escape buttons and our
// default-button filter answer them) are dropped: otherwise a held Return starts a run and then
// cancels it, or answers the box that the first press brought up. Their shortcut overrides are
// taken here too, so that no shortcut (Escape's included) is matched by a repeat. A repeated
// Space is dropped at a button, which then clicks only once.
//
// Qt flags a repeat only when X11 has queued its press by the time the release before it is
// handled, which a loaded machine often has not. X11 sends a held key as a release and a press
// with one timestamp, and no person lets go of a key and presses it again within the same
// millisecond, so such a press is a repeat whatever its flag says. Events that a program makes
// without a time (0) are never taken for one.
class HeldKeyFilter : public QObject {
public:
  static constexpr auto kName = "dvHeldKeyFilter";
  explicit HeldKeyFilter(QCoreApplication* app) : QObject(app) {
    setObjectName(QLatin1String(kName));
    app->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
      return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // A release and the press it pairs with may each reach several receivers on their way up.
    if (type == QEvent::KeyRelease) {
      mRelease = {ke->key(), ke->timestamp()};
      return false;
    }
    const bool repeat = ke->isAutoRepeat() ||
                        (ke->timestamp() != 0 && ke->key() == mRelease.key &&
                         ke->timestamp() == mRelease.timestamp);
    if (!repeat) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    switch (ke->key()) {
      case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        if (type == QEvent::ShortcutOverride) {
          ke->accept();  // delivered as a key press instead, and dropped below on its way up
          return true;
        }
        return widget && (widget->isWindow() || qobject_cast<const QAbstractButton*>(widget));
      case Qt::Key_Space:
        return type == QEvent::KeyPress && qobject_cast<const QAbstractButton*>(widget);
      default:
        return false;
    }
  }

private:
  struct Release {
    int key = 0;
    quint64 timestamp = 0;
  };
  Release mRelease;
};

void IgnoreHeldKeys() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && !app->findChild<QObject*>(QLatin1String(HeldKeyFilter::kName), Qt::FindDirectChildrenOnly))
    new HeldKeyFilter(app);
}
}  // namespace

QShortcut* MakeEscapeShortcut(QWidget* window, QAbstractButton* button) {
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  esc->setContext(Qt::WindowShortcut);
  IgnoreHeldKeys();  // a held Escape presses once: no repeat, flagged or not, reaches a shortcut
  QObject::connect(esc, &QShortcut::activated, button, [button] {
    if (button->isEnabled() && button->isVisible()) button->click();
  });
  return esc;
}

QString HelpTagToToolTip(const QString& helpTag) {
  QString s = helpTag;
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QFont PixelFont(const FontSpec& font) {
  QFont f = QApplication::font();
  const bool small = font.name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0;
  f.setPixelSize(font.size > 0 ? font.size : (small ? kSmallSystemPx : kSystemPx));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  return f;
}

void InstallAppLook(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  QFont f = QApplication::font();
  f.setPixelSize(kSystemPx);
  QApplication::setFont(f);
}

WindowBuilder::WindowBuilder(QWidget* window, int contentWidth, int contentHeight)
    : mWindow(window), mContent(window) {
  IgnoreHeldKeys();
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    mContent = new QWidget(main);
    mContent->setObjectName(QStringLiteral("content"));
    main->setCentralWidget(mContent);
  } else if (window->layout() && window->layout()->menuBar()) {
    // A dialog with a menu bar: the controls live in a content area below it.
    mContent = new QWidget(window);
    mContent->setObjectName(QStringLiteral("content"));
    window->layout()->addWidget(mContent);
  }
  SetContentSize(contentWidth, contentHeight);
}

void WindowBuilder::SetContentSize(int width, int height) {
  mContent->resize(width, height);
  int extra = 0;
  if (auto* main = qobject_cast<QMainWindow*>(mWindow)) {
    if (QWidget* bar = main->menuWidget()) extra = bar->sizeHint().height();
  } else if (mContent != mWindow && mWindow->layout() && mWindow->layout()->menuBar()) {
    extra = mWindow->layout()->menuBar()->sizeHint().height();
  }
  mWindow->resize(width, height + extra);
}

void WindowBuilder::Build(const QList<ControlSpec>& rows) {
  for (const ControlSpec& row : rows) Add(row);
  ApplyTabOrder();
  // The menu bar may have been installed since construction.
  SetContentSize(mContent->width(), mContent->height());
}

QWidget* WindowBuilder::Add(const ControlSpec& row) {
  QWidget* parent = mContent;
  QPoint origin(0, 0);  // the parent's top-left in window coordinates
  if (!row.parent.isEmpty()) {
    auto it = mByName.constFind(row.parent);
    Q_ASSERT_X(it != mByName.constEnd(), "WindowBuilder", "parent must come before its children");
    if (it != mByName.constEnd()) {
      parent = it->widget;
      for (QWidget* w = parent; w && w != mContent; w = w->parentWidget()) origin += w->pos();
    }
  }

  QWidget* w = nullptr;
  switch (row.kind) {
    case ControlKind::GroupBox: w = new QGroupBox(row.caption, parent); break;
    case ControlKind::CheckBox: {
      auto* c = new QCheckBox(row.caption, parent);
      c->setChecked(row.value != 0);
      w = c;
      break;
    }
    case ControlKind::RadioButton: {
      auto* r = new QRadioButton(row.caption, parent);
      if (row.index >= 0) {
        QButtonGroup*& group = mArrays[row.name];
        if (!group) {
          group = new QButtonGroup(mWindow);
          group->setObjectName(row.name);
          group->setExclusive(true);
        }
        group->addButton(r, row.index);
        r->setProperty("index", row.index);
      }
      r->setChecked(row.value != 0);
      w = r;
      break;
    }
    case ControlKind::PushButton: {
      auto* b = new QPushButton(row.caption, parent);
      if (row.role == PushRole::Default) {
        const bool dialog = qobject_cast<QDialog*>(mWindow) != nullptr;
        b->setDefault(true);
        // Outside a dialog an auto-default button loses its default role for good the first
        // time it loses the focus; a document window's default button must keep it.
        b->setAutoDefault(dialog);
        if (!dialog &&
            !mWindow->findChild<QObject*>(QLatin1String(DefaultButtonFilter::kName),
                                          Qt::FindDirectChildrenOnly))
          new DefaultButtonFilter(mWindow);
      } else if (row.role == PushRole::Cancel) {
        MakeEscapeShortcut(mWindow, b);
      }
      w = b;
      break;
    }
    case ControlKind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      l->setText(row.caption);
      l->setWordWrap(row.multiline);
      l->setAlignment(row.align);
      l->setTextInteractionFlags(Qt::NoTextInteraction);
      w = l;
      break;
    }
    case ControlKind::TextField: w = new QLineEdit(row.caption, parent); break;
    case ControlKind::TextArea: {
      auto* t = new QTextEdit(parent);
      t->setReadOnly(true);
      t->setAcceptRichText(false);
      t->setPlainText(row.caption);
      w = t;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      p->setRange(0, qMax(0, row.maximum));
      p->setValue(row.value);
      w = p;
      break;
    }
    case ControlKind::ProgressWheel: w = new ProgressWheel(parent); break;
    case ControlKind::Canvas: w = new QWidget(parent); break;
    case ControlKind::Custom:
      w = row.factory ? row.factory(parent) : nullptr;
      if (!w) w = new QWidget(parent);
      if (w->parentWidget() != parent) w->setParent(parent);
      break;
  }

  w->setObjectName(row.name);
  w->setFont(PixelFont(row.font));
  w->setGeometry(row.left - origin.x(), row.top - origin.y(), row.width, row.height);
  if (!row.helpTag.isEmpty()) w->setToolTip(HelpTagToToolTip(row.helpTag));
  w->setEnabled(row.enabled);
  w->setVisible(row.visible);
  if (row.locks != (Lock::Left | Lock::Top)) Anchor::Attach(w, row.locks);

  Entry e{w, row.parent, row.tabIndex, int(mEntries.size())};
  mEntries.append(e);
  if (row.index >= 0) {
    mByName.insert(ArrayKey(row.name, row.index), e);
    if (!mByName.contains(row.name) || row.index == 0) mByName.insert(row.name, e);
  } else {
    mByName.insert(row.name, e);
  }
  if (!mOrder.contains(row.name)) mOrder.append(row.name);
  return w;
}

QWidget* WindowBuilder::control(const QString& name) const {
  auto it = mByName.constFind(name);
  return it == mByName.constEnd() ? nullptr : it->widget;
}

void WindowBuilder::FailLookup(const QString& what, bool found) {
  throw NilObjectException(found ? "Control " + what + " is of another class."
                                 : "No control named " + what + ".");
}

QAbstractButton* WindowBuilder::element(const QString& arrayName, int index) const {
  QButtonGroup* g = array(arrayName);
  return g ? g->button(index) : nullptr;
}

QButtonGroup* WindowBuilder::array(const QString& arrayName) const {
  return mArrays.value(arrayName, nullptr);
}

void WindowBuilder::ApplyTabOrder() {
  // Depth first: a parent's children by tab index right after the parent itself.
  QList<QWidget*> chain;
  std::function<void(QWidget*)> visit = [&](QWidget* parent) {
    QList<Entry> kids;
    for (const Entry& e : mEntries)
      if (e.widget->parentWidget() == parent && e.tabIndex >= 0) kids.append(e);
    std::stable_sort(kids.begin(), kids.end(),
                     [](const Entry& a, const Entry& b) { return a.tabIndex < b.tabIndex; });
    for (const Entry& e : kids) {
      if (e.widget->focusPolicy() & Qt::TabFocus || e.widget->focusProxy()) {
        chain.append(e.widget);
      } else {
        // A custom container: its own focusable parts, in their natural order.
        const auto inner = e.widget->findChildren<QWidget*>();
        for (QWidget* c : inner) {
          bool isRow = false;
          for (const Entry& x : mEntries) isRow = isRow || x.widget == c;
          if (!isRow && (c->focusPolicy() & Qt::TabFocus)) chain.append(c);
        }
      }
      visit(e.widget);
    }
  };
  visit(mContent);
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent), mTimer(new QTimer(this)) {
  mTimer->setInterval(80);
  QObject::connect(mTimer, &QTimer::timeout, this, [this] {
    mStep = (mStep + 1) % 12;
    update();
  });
}

void ProgressWheel::showEvent(QShowEvent*) { mTimer->start(); }
void ProgressWheel::hideEvent(QHideEvent*) { mTimer->stop(); }

void ProgressWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = qMin(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  const QColor base = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                      QPalette::WindowText);
  for (int i = 0; i < 12; ++i) {
    QColor c = base;
    c.setAlphaF(isEnabled() ? 0.15 + 0.85 * ((i + 12 - mStep) % 12) / 11.0 : 0.3);
    p.setPen(QPen(c, qMax(1.0, side / 10.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
    p.rotate(30);
  }
}
