/*
 * Builds two stacked arrow buttons that keep firing while held and pass each click on as the Up or
 * Down signal; resizing splits the height between them.
 */
#include "mainwindow/UpDownArrows.h"
#include <QToolButton>

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto make = [this](Qt::ArrowType arrow, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(80);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    return b;
  };
  mUp = make(Qt::UpArrow, "up");
  mDown = make(Qt::DownArrow, "down");
  connect(mUp, &QToolButton::clicked, this, &UpDownArrows::Up);
  connect(mDown, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::ClickUp() { mUp->click(); }
void UpDownArrows::ClickDown() { mDown->click(); }

void UpDownArrows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // An odd height gives the extra pixel to the lower button: 21 pixels become 10 above and 11
  // below.
  const int h = height() / 2;
  mUp->setGeometry(0, 0, width(), h);
  mDown->setGeometry(0, h, width(), height() - h);
}
