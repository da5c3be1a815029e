#include "controls/ButtonCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The picture at the control's size: pixels the source does not cover are fully transparent,
// so a missing or small picture simply shows less.
QImage AtSize(const QImage& source, int w, int h) {
  if (w <= 0 || h <= 0)
    return {};
  QImage out(w, h, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (!source.isNull()) {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, source.convertToFormat(QImage::Format_ARGB32));
  }
  return out;
}

}  // namespace

ButtonCanvas::ButtonCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

QRgb ButtonCanvas::DisabledColor(QRgb rgb, int style) {
  const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
  if (style == 0) {
    const int grey = (r + g + b) / 3;
    return qRgba(grey, grey, grey, qAlpha(rgb));
  }
  // Maps 0..255 onto 127..244; fractions are dropped, as everywhere in the program.
  auto wash = [](int c) {
    const double factor = (244.0 - 127.0) / 255.0;
    double v = factor * c;
    v = v + 127.0;
    return static_cast<int>(v);
  };
  return qRgba(wash(r), wash(g), wash(b), qAlpha(rgb));
}

QImage ButtonCanvas::MakeDisabled(const QImage& source) const {
  if (source.isNull())
    return {};
  QImage out(source.size(), QImage::Format_ARGB32);
  for (int x = 0; x < source.width(); ++x)
    for (int y = 0; y < source.height(); ++y)
      out.setPixel(x, y, DisabledColor(source.pixel(x, y), DisabledStyle));
  return out;
}

void ButtonCanvas::Initialize() {
  mToggleState = false;
  mValue = false;
  const int w = width(), h = height();
  mReleased = AtSize(mReleased, w, h);

  if (!PressedPicture.isNull()) {
    mPressed = AtSize(PressedPicture, w, h);
  } else {
    // A black layer whose mask is the released mask plus 175 (capped at 255, fully clear):
    // opaque pixels keep 175/255 of their colour, clear ones stay clear.
    mPressed = QImage(mReleased.size(), QImage::Format_ARGB32);
    for (int x = 0; x < mReleased.width(); ++x) {
      for (int y = 0; y < mReleased.height(); ++y) {
        const QRgb px = mReleased.pixel(x, y);
        const int mask = 255 - qAlpha(px);
        const int layer = qMin(mask + 175, 255);
        auto dark = [layer](int c) { return (c * layer + 127) / 255; };
        mPressed.setPixel(x, y, qRgba(dark(qRed(px)), dark(qGreen(px)), dark(qBlue(px)), qAlpha(px)));
      }
    }
  }
  mReleasedDisabled = MakeDisabled(mReleased);
  mPressedDisabled = MakeDisabled(mPressed);
  update();
}

void ButtonCanvas::Event_Open() {
  if (mOpened)
    return;
  mOpened = true;
  mReleased = mBackdrop;
  mBackdrop = QImage();
  Initialize();
  activated = true;
  emit Open();
}

void ButtonCanvas::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Event_Open();
}

void ButtonCanvas::Activate() {
  activated = true;
  update();
}

void ButtonCanvas::Deactivate() {
  activated = false;
  update();
}

void ButtonCanvas::SetValue(bool v) {
  mValue = v;
  // Only toggle and sticky buttons latch; a push button set by code releases on its next click.
  mToggleState = (ButtonType == 1 || ButtonType == 2) ? v : false;
  update();
}

void ButtonCanvas::Push() {
  if (!isEnabled() || (parentWidget() && !parentWidget()->isEnabled()))
    return;
  PressButton();
  ReleaseButton();
}

void ButtonCanvas::PressButton() {
  mValue = true;
  update();
}

void ButtonCanvas::ReleaseButton() {
  QPointer<ButtonCanvas> alive(this);
  emit Action();  // still drawn pressed, Value reads true
  if (!alive)
    return;       // the owner's handler closed the window holding us
  if (ButtonType == 1)
    mToggleState = !mToggleState;
  else if (ButtonType == 2)
    mToggleState = true;
  else
    mToggleState = false;
  mValue = mToggleState;
  update();
}

bool ButtonCanvas::Event_MouseDown(int x, int y) {
  mMouseDown = onMouseDown ? onMouseDown(x, y) : false;
  if (!mMouseDown)
    PressButton();
  return true;
}

void ButtonCanvas::Event_MouseDrag(int x, int y) {
  if (mMouseDown)
    return;
  const bool inside = Inside(x, y);
  if (mToggleState)
    return;  // a latched button keeps its pressed look
  if (mValue != inside) {
    mValue = inside;
    update();
  }
}

void ButtonCanvas::Event_MouseUp(int x, int y) {
  if (mMouseDown) {
    mMouseDown = false;
    emit MouseUp(x, y);
    return;
  }
  if (Inside(x, y)) {
    ReleaseButton();
  } else if (mValue != mToggleState) {
    // Normally the last drag already showed this; a release without one must not stick.
    mValue = mToggleState;
    update();
  }
}

void ButtonCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  mTracking = true;
  const QPoint p = e->position().toPoint();
  Event_MouseDown(p.x(), p.y());
  e->accept();
}

void ButtonCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!mTracking) {
    e->ignore();
    return;
  }
  const QPoint p = e->position().toPoint();
  Event_MouseDrag(p.x(), p.y());
}

void ButtonCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !mTracking) {
    e->ignore();
    return;
  }
  mTracking = false;
  const QPoint p = e->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

void ButtonCanvas::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange)
    update();
}

bool ButtonCanvas::DisabledLook() const {
  return !activated || !isEnabled() || (parentWidget() && !parentWidget()->isEnabled());
}

QImage ButtonCanvas::CurrentPicture() const {
  if (DisabledLook())
    return mValue ? mPressedDisabled : mReleasedDisabled;
  return mValue ? mPressed : mReleased;
}

void ButtonCanvas::paintEvent(QPaintEvent*) {
  const QImage picture = CurrentPicture();
  if (picture.isNull())
    return;
  QPainter p(this);
  p.drawImage(0, 0, picture);
}
