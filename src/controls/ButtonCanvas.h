#pragma once
// ButtonCanvas: a picture button that works as a push, toggle or sticky button.
//
// The backdrop picture given before the control opens becomes the released picture; at open
// the pressed (darkened inside its mask) and the two disabled pictures are made from it once,
// so painting only ever draws one finished picture. Pictures carry their mask as alpha
// (alpha = 255 - mask value).
#include <QImage>
#include <QWidget>
#include <functional>

class ButtonCanvas : public QWidget {
  Q_OBJECT
public:
  explicit ButtonCanvas(QWidget* parent = nullptr);

  int ButtonType = 0;       // 0 push, 1 toggle, 2 sticky; anything else acts as 0
  int DisabledStyle = 0;    // 0 grey, anything else washed out
  QImage PressedPicture;    // optional; otherwise made from the released picture

  // The picture to take over at open.
  void SetBackdrop(const QImage& picture) { mBackdrop = picture; }

  bool Value() const { return mValue; }
  // Sets the pressed look (and, for toggle and sticky buttons, the latched state); no Action.
  void SetValue(bool v);

  // The owner may take a press: true means no pressed look and no Action for it.
  std::function<bool(int x, int y)> onMouseDown;

  // Runs once, on the first show or when called; takes the backdrop over.
  void Event_Open();
  bool IsOpen() const { return mOpened; }
  void Activate();
  void Deactivate();
  // A click made by code; does nothing while the button or its parent is disabled.
  void Push();
  // Rebuilds the pressed and disabled pictures from the released one and resets the state.
  void Initialize();

  bool Event_MouseDown(int x, int y);
  void Event_MouseDrag(int x, int y);
  void Event_MouseUp(int x, int y);

  // The disabled colour of one channel triple, as the disabled pictures use it.
  static QRgb DisabledColor(QRgb rgb, int style);
  // What painting draws right now.
  bool DisabledLook() const;
  QImage CurrentPicture() const;
  QImage ReleasedPicture() const { return mReleased; }
  QImage PressedPictureMade() const { return mPressed; }
  QImage ReleasedDisabledPicture() const { return mReleasedDisabled; }
  QImage PressedDisabledPicture() const { return mPressedDisabled; }

signals:
  void Action();
  void Open();
  void MouseUp(int x, int y);

protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void PressButton();
  void ReleaseButton();
  bool Inside(int x, int y) const { return x >= 0 && x < width() && y >= 0 && y < height(); }
  QImage MakeDisabled(const QImage& source) const;

  bool activated = false;
  bool mOpened = false;
  bool mMouseDown = false;
  bool mTracking = false;   // a left press of ours is under way
  bool mValue = false;
  bool mToggleState = false;
  QImage mBackdrop;
  QImage mReleased;
  QImage mPressed;
  QImage mReleasedDisabled;
  QImage mPressedDisabled;
};
