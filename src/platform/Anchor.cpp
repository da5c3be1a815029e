#include "platform/Anchor.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>

#include "platform/WindowBuilder.h"

namespace {

// One filter per parent that has locked children. It keeps the children's unclamped
// rectangles so a window shrunk below a child's size and grown back restores it exactly.
class AnchorFilter : public QObject {
public:
  explicit AnchorFilter(QWidget* parent) : QObject(parent), mParent(parent), mLast(parent->size()) {
    parent->installEventFilter(this);
  }

  struct Child {
    QPointer<QWidget> widget;
    unsigned locks = 0;
    QRect wanted;     // where the locks put it, before clamping
    QRect applied;    // what we last set
  };

  void Set(QWidget* child, unsigned locks) {
    for (Child& c : mChildren) {
      if (c.widget == child) {
        c.locks = locks;
        c.wanted = c.applied = child->geometry();
        return;
      }
    }
    mChildren.append({child, locks, child->geometry(), child->geometry()});
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == mParent && event->type() == QEvent::Resize) Apply(mParent->size());
    return false;
  }

private:
  void Apply(const QSize& now) {
    const int dw = now.width() - mLast.width();
    const int dh = now.height() - mLast.height();
    mLast = now;
    if (dw == 0 && dh == 0) return;
    for (qsizetype i = mChildren.size() - 1; i >= 0; --i) {
      Child& c = mChildren[i];
      if (!c.widget) {
        mChildren.removeAt(i);
        continue;
      }
      // Moved or sized by code since we last placed it: start from where it is now.
      if (c.widget->geometry() != c.applied) c.wanted = c.widget->geometry();
      QRect r = c.wanted;
      const bool left = c.locks & Lock::Left, right = c.locks & Lock::Right;
      const bool top = c.locks & Lock::Top, bottom = c.locks & Lock::Bottom;
      if (left && right) r.setWidth(r.width() + dw);
      else if (right) r.moveLeft(r.left() + dw);
      if (top && bottom) r.setHeight(r.height() + dh);
      else if (bottom) r.moveTop(r.top() + dh);
      c.wanted = r;
      QRect shown(r.topLeft(), QSize(qMax(0, r.width()), qMax(0, r.height())));
      c.applied = shown;
      c.widget->setGeometry(shown);
    }
  }

  QWidget* mParent;
  QSize mLast;
  QList<Child> mChildren;
};

AnchorFilter* FilterOf(QWidget* parent) {
  for (QObject* o : parent->children())
    if (auto* f = dynamic_cast<AnchorFilter*>(o)) return f;
  return new AnchorFilter(parent);
}

}  // namespace

namespace Anchor {

void Attach(QWidget* child, unsigned locks) {
  QWidget* parent = child ? child->parentWidget() : nullptr;
  if (!parent) return;
  FilterOf(parent)->Set(child, locks);
}

}  // namespace Anchor
