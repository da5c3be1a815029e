// The picture button: press tracking per button type, the owner's press, the disabled looks
// and the colours of the prepared pictures.
#include "controls/ButtonCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// Press and move report the left button held and release reports none, as a real drag does, so the
// button sees consistent button states.
void Mouse(QWidget* w, QEvent::Type type, QPoint p) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Opens a 16 x 16 button inside a shown parent.
struct Fixture {
  QWidget parent;
  ButtonCanvas* button;
  // Style 1 is the washed disabled look. Showing the parent lets the button count as open, and
  // IsOpen is checked before any step.
  explicit Fixture(int type, const QImage& picture = Solid(16, 16, Qt::red)) {
    parent.resize(60, 60);
    button = new ButtonCanvas(&parent);
    button->setGeometry(10, 10, 16, 16);
    button->ButtonType = type;
    button->DisabledStyle = 1;
    button->SetBackdrop(picture);
    parent.show();
  }
};

}  // namespace

class TestButtonCanvas : public QObject {
  Q_OBJECT
private slots:
  void pressTracking_data();
  void pressTracking();
  void ownerTakesPress();
  void disabledLooks();
  void disabledColours_data();
  void disabledColours();
  void pressedPicture();
  void missingOrSmallPicture();
};

void TestButtonCanvas::pressTracking_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("steps");   // p press in, o drag out, i drag in, r release in,
                                        // R release out, V/v set Value true/false
  QTest::addColumn<QString>("values");  // Value after each step
  QTest::addColumn<int>("actions");
  // Point (20, 5) lies outside the 16-pixel-wide button and (16, 3) lies just past its right edge,
  // since columns run from 0 to 15.
  QTest::newRow("push click") << 0 << "pr" << "10" << 1;
  QTest::newRow("push drag out and back") << 0 << "poir" << "1010" << 1;
  QTest::newRow("push released outside") << 0 << "poR" << "100" << 0;
  QTest::newRow("push released outside without a drag") << 0 << "pR" << "10" << 0;
  // When code has already set Value, the press keeps it on and the release inside turns it off and
  // fires once.
  QTest::newRow("push set by code releases on the next click") << 0 << "Vpr" << "110" << 1;
  QTest::newRow("push set by code follows the pointer") << 0 << "VpoR" << "1100" << 0;
  QTest::newRow("toggle twice") << 1 << "prpr" << "1110" << 2;
  // A latched toggle stays on when a later press is dragged out and released outside, and that
  // press fires no second action.
  QTest::newRow("latched toggle keeps its look when dragged out") << 1 << "prpoR" << "11111" << 1;
  QTest::newRow("sticky stays pressed") << 2 << "prpr" << "1111" << 2;
  QTest::newRow("sticky released by code") << 2 << "prv" << "110" << 1;
  QTest::newRow("other type acts as push") << 7 << "pr" << "10" << 1;
}

void TestButtonCanvas::pressTracking() {
  QFETCH(int, type);
  QFETCH(QString, steps);
  QFETCH(QString, values);
  QFETCH(int, actions);
  Fixture fx(type);
  ButtonCanvas* b = fx.button;
  QVERIFY(b->IsOpen());
  int actionCount = 0;
  bool valueDuringAction = false;
  QObject::connect(b, &ButtonCanvas::Action, [&] {
    ++actionCount;
    valueDuringAction = b->Value();
  });
  for (int i = 0; i < steps.size(); ++i) {
    switch (steps.at(i).toLatin1()) {
      case 'p': Mouse(b, QEvent::MouseButtonPress, {5, 5}); break;
      case 'o': Mouse(b, QEvent::MouseMove, {20, 5}); break;
      case 'i': Mouse(b, QEvent::MouseMove, {8, 8}); break;
      case 'r': Mouse(b, QEvent::MouseButtonRelease, {5, 5}); break;
      case 'R': Mouse(b, QEvent::MouseButtonRelease, {16, 3}); break;
      case 'V': b->SetValue(true); break;
      case 'v': b->SetValue(false); break;
    }
    QVERIFY2(b->Value() == (values.at(i) == '1'), qPrintable(QString("after step %1").arg(i + 1)));
    // After every step the picture on show must match Value: the made pressed picture when on, the
    // released one when off.
    QCOMPARE(b->CurrentPicture(), b->Value() ? b->PressedPictureMade() : b->ReleasedPicture());
  }
  QCOMPARE(actionCount, actions);
  // The action fires while Value is still on, before a push releases.
  if (actions > 0)
    QVERIFY(valueDuringAction);
}

void TestButtonCanvas::ownerTakesPress() {
  Fixture fx(0);
  ButtonCanvas* b = fx.button;
  // An owner that takes the press keeps the button from going down and from firing Action. MouseUp
  // still comes on each release with its own coordinates, even at (40, 40) outside the button.
  fx.button->onMouseDown = [](int, int) { return true; };
  QSignalSpy action(b, &ButtonCanvas::Action);
  QSignalSpy up(b, &ButtonCanvas::MouseUp);
  Mouse(b, QEvent::MouseButtonPress, {5, 5});
  QVERIFY(!b->Value());
  Mouse(b, QEvent::MouseButtonRelease, {6, 7});
  Mouse(b, QEvent::MouseButtonPress, {5, 5});
  Mouse(b, QEvent::MouseButtonRelease, {40, 40});
  QCOMPARE(action.count(), 0);
  QCOMPARE(up.count(), 2);
  QCOMPARE(up.at(0), QVariantList({6, 7}));
  QCOMPARE(up.at(1), QVariantList({40, 40}));
}

void TestButtonCanvas::disabledLooks() {
  Fixture fx(0);
  ButtonCanvas* b = fx.button;
  QSignalSpy action(b, &ButtonCanvas::Action);
  QVERIFY(!b->DisabledLook());

  // Disabled through its parent, the button shows the released disabled picture and Push fires
  // nothing. After Deactivate it looks disabled, yet Push from code still fires.
  fx.parent.setEnabled(false);
  QVERIFY(b->DisabledLook());
  QCOMPARE(b->CurrentPicture(), b->ReleasedDisabledPicture());
  b->Push();
  QCOMPARE(action.count(), 0);
  fx.parent.setEnabled(true);

  b->Deactivate();
  QVERIFY(b->DisabledLook());
  b->Push();   // an inactive window's button still clicks from code
  QCOMPARE(action.count(), 1);
  b->Activate();
  QVERIFY(!b->DisabledLook());
  QVERIFY(b->isVisible());

  // What reaches the screen is the prepared picture: the red square, washed out.
  b->Deactivate();
  const QImage shot = b->grab().toImage();
  // Red (255, 0, 0) in style 1 maps channel by channel as in disabledColours: 255 becomes 244 and
  // 0 becomes 127.
  QCOMPARE(QColor(shot.pixel(8, 8)), QColor(244, 127, 127));
}

void TestButtonCanvas::disabledColours_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<QColor>("in");
  QTest::addColumn<QColor>("out");
  // Style 0 averages the three channels and drops the remainder: 255 / 3 is 85, and 61 / 3 is 20.
  // The washed rows fit 127 + c * 117 / 255 with the fraction dropped, so 128 gives 185, 1 gives
  // 127 and 254 gives 243. Style 5 here gives the same mapping as style 1.
  QTest::newRow("grey red") << 0 << QColor(255, 0, 0) << QColor(85, 85, 85);
  QTest::newRow("grey drops the remainder") << 0 << QColor(10, 20, 31) << QColor(20, 20, 20);
  QTest::newRow("washed black") << 1 << QColor(0, 0, 0) << QColor(127, 127, 127);
  QTest::newRow("washed white") << 1 << QColor(255, 255, 255) << QColor(244, 244, 244);
  QTest::newRow("washed mid drops the fraction") << 5 << QColor(128, 1, 254) << QColor(185, 127, 243);
}

void TestButtonCanvas::disabledColours() {
  QFETCH(int, style);
  QFETCH(QColor, in);
  QFETCH(QColor, out);
  QCOMPARE(QColor(ButtonCanvas::DisabledColor(in.rgb(), style)), out);
  if (style != 0) {
    int previous = 0;
    // Across all 256 red levels, each washed value must stay within 127 to 244 and never fall
    // below the one before.
    for (int c = 0; c < 256; ++c) {
      const int v = qRed(ButtonCanvas::DisabledColor(qRgb(c, 0, 0), style));
      QVERIFY(v >= 127 && v <= 244 && v >= previous);
      previous = v;
    }
  }
}

void TestButtonCanvas::pressedPicture() {
  // Left column opaque white, middle clear, right half-clear grey (mask 100).
  QImage pic(16, 16, QImage::Format_ARGB32);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y)
      pic.setPixel(x, y, x < 5 ? qRgba(255, 255, 255, 255) : x < 10 ? qRgba(200, 10, 10, 0)
                                                                     : qRgba(200, 200, 200, 155));
  Fixture fx(0, pic);
  const QImage pressed = fx.button->PressedPictureMade();
  // Opaque white comes out as 175 in each channel, and the fully clear middle column stays clear.
  QCOMPARE(pressed.pixel(2, 2), qRgba(175, 175, 175, 255));
  QCOMPARE(qAlpha(pressed.pixel(7, 7)), 0);
  QCOMPARE(pressed.pixel(12, 12), qRgba(200, 200, 200, 155));   // mask + 175 caps at clear
  const QImage pressedDisabled = fx.button->PressedDisabledPicture();
  // The pressed disabled picture is the pressed colour passed through the washed mapping.
  QCOMPARE(pressedDisabled.pixel(2, 2), ButtonCanvas::DisabledColor(qRgba(175, 175, 175, 255), 1));
  QCOMPARE(qAlpha(pressedDisabled.pixel(7, 7)), 0);

  // A given pressed picture is used as it is.
  ButtonCanvas own;
  own.resize(16, 16);
  own.PressedPicture = Solid(16, 16, Qt::blue);
  own.SetBackdrop(Solid(16, 16, Qt::red));
  own.Event_Open();
  QCOMPARE(own.PressedPictureMade().pixel(3, 3), qRgb(0, 0, 255));
}

void TestButtonCanvas::missingOrSmallPicture() {
  // With no picture, Push still fires, the current picture is fully clear and painting does not
  // fail.
  Fixture none(0, QImage());
  QSignalSpy action(none.button, &ButtonCanvas::Action);
  none.button->Push();
  QCOMPARE(action.count(), 1);
  QCOMPARE(qAlpha(none.button->CurrentPicture().pixel(4, 4)), 0);
  none.button->grab();   // paints without a picture

  // An 8 x 8 picture fills only the top-left of the 16 x 16 button, and the rest of both the
  // released and the pressed disabled pictures stays clear.
  Fixture small(0, Solid(8, 8, Qt::green));
  QCOMPARE(small.button->ReleasedPicture().pixel(3, 3), qRgb(0, 255, 0));
  QCOMPARE(qAlpha(small.button->ReleasedPicture().pixel(12, 12)), 0);
  QCOMPARE(qAlpha(small.button->PressedDisabledPicture().pixel(12, 12)), 0);
}

QTEST_MAIN(TestButtonCanvas)
#include "test_controls_buttoncanvas.moc"
