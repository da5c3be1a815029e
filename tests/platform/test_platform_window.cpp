// The window engine: controls from a table, window coordinates turned into parent coordinates,
// states, fonts, tooltips, control arrays, tab order and the resize locks.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include "platform/Anchor.h"
#include "platform/Exceptions.h"
#include "platform/WindowBuilder.h"

class TestPlatformWindow : public QObject {
  Q_OBJECT
private slots:
  // Runs once before all tests; the checks below assume this look is in place on the application.
  void initTestCase() { InstallAppLook(*qApp); }
  void tableBuildsControls();
  void controlArraysAndTabOrder();
  void checkedLookupFailsLoudly();
  void mainWindowContentSize();
  void locks_data();
  void locks();
  void lockedChildOfStretchedGroup();
  void defaultButtonOfDocumentWindow_data();
  void defaultButtonOfDocumentWindow();
};

// A single Build call makes every control from a table row; a row can name an earlier row as its
// parent by name.
void TestPlatformWindow::tableBuildsControls() {
  QWidget w;
  // The builder sizes w to 400 x 300, as the check at the end of the test confirms.
  WindowBuilder ui(&w, 400, 300);
  using K = ControlKind;
  ui.Build({
      {.name = "GroupA", .kind = K::GroupBox, .left = 100, .top = 50, .width = 200,
       .height = 150, .tabIndex = 0, .caption = "Group:"},
      {.name = "chkIn", .kind = K::CheckBox, .parent = "GroupA", .left = 110, .top = 70,
       .width = 80, .height = 20, .tabIndex = 0, .value = 1, .caption = "In",
       .helpTag = "first line\rsecond line"},
      {.name = "lInfo", .kind = K::Label, .parent = "GroupA", .left = 110, .top = 100,
       .width = 80, .height = 20, .enabled = false, .caption = "<b>not bold</b>",
       .font = {QStringLiteral("SmallSystem"), 0, false, true}},
      {.name = "stText", .kind = K::TextField, .left = 10, .top = 10, .width = 80, .height = 22,
       .tabIndex = 1, .caption = "00-00-0000"},
      {.name = "pr", .kind = K::ProgressBar, .left = 10, .top = 40, .width = 80, .height = 20,
       .visible = false, .value = 0, .maximum = 0},
      {.name = "pbGo", .kind = K::PushButton, .left = 300, .top = 260, .width = 80, .height = 20,
       .tabIndex = 2, .caption = "Go", .font = {QStringLiteral("System"), 24, true, false},
       .role = PushRole::Default},
      {.name = "txt", .kind = K::TextArea, .left = 10, .top = 70, .width = 80, .height = 60,
       .caption = "read only"},
      {.name = "cvs", .kind = K::Custom, .left = 10, .top = 140, .width = 30, .height = 30,
       .factory = [](QWidget* p) { return new QLabel(p); }},
  });

  auto* group = ui.get<QGroupBox>("GroupA");
  auto* chk = ui.get<QCheckBox>("chkIn");
  auto* label = ui.get<QLabel>("lInfo");
  QVERIFY(group && chk && label);
  QCOMPARE(group->title(), QString("Group:"));
  // Children are given in window coordinates and placed relative to their parent.
  QCOMPARE(chk->parentWidget(), group);
  // The check box is given at window (110, 70) and its group at (100, 50), so inside the group it
  // sits at (10, 20).
  QCOMPARE(chk->geometry(), QRect(10, 20, 80, 20));
  QCOMPARE(chk->mapTo(&w, QPoint(0, 0)), QPoint(110, 70));
  QVERIFY(chk->isChecked());
  // A carriage return in the help tag becomes a newline in the tooltip.
  QCOMPARE(chk->toolTip(), QString("first line\nsecond line"));
  // The check box row gives no font, so it gets the 13 px size the test expects.
  QCOMPARE(chk->font().pixelSize(), 13);

  QVERIFY(!label->isEnabled());
  QCOMPARE(label->textFormat(), Qt::PlainText);
  // The SmallSystem row gives size 0, yet comes out at 11 px; its fourth field makes it italic.
  QCOMPARE(label->font().pixelSize(), 11);
  QVERIFY(label->font().italic());

  QCOMPARE(ui.get<QLineEdit>("stText")->text(), QString("00-00-0000"));
  auto* pr = ui.get<QProgressBar>("pr");
  // visible = false leaves the bar hidden, and maximum 0 is kept.
  QVERIFY(pr->isHidden());
  QCOMPARE(pr->maximum(), 0);
  auto* go = ui.get<QPushButton>("pbGo");
  QVERIFY(go->isDefault());
  // System with an explicit 24 and the bold flag gives a 24 px bold font.
  QCOMPARE(go->font().pixelSize(), 24);
  QVERIFY(go->font().bold());
  QVERIFY(ui.get<QTextEdit>("txt")->isReadOnly());
  // A Custom row uses whatever widget its factory returns, here a QLabel.
  QVERIFY(ui.get<QLabel>("cvs"));

  // Every name the builder lists fetches a widget whose objectName is that same name.
  for (const QString& name : ui.names()) QCOMPARE(ui.control(name)->objectName(), name);
  QCOMPARE(w.size(), QSize(400, 300));
  // The unchecked lookup gives nullptr for a name that was never built.
  QVERIFY(!ui.control("nothere"));
}

void TestPlatformWindow::controlArraysAndTabOrder() {
  QWidget w;
  WindowBuilder ui(&w, 300, 200);
  using K = ControlKind;
  // Created in an order unlike the tab order; the array elements out of index order.
  ui.Build({
      {.name = "pbLast", .kind = K::PushButton, .left = 200, .top = 170, .width = 80,
       .height = 20, .tabIndex = 3},
      {.name = "cvsMode", .kind = K::Canvas, .left = 10, .top = 10, .width = 150, .height = 100,
       .tabIndex = 1},
      {.name = "rbtnMode", .kind = K::RadioButton, .parent = "cvsMode", .left = 20, .top = 20,
       .width = 100, .height = 20, .tabIndex = 0, .value = 1, .caption = "Two", .index = 2},
      {.name = "rbtnMode", .kind = K::RadioButton, .parent = "cvsMode", .left = 20, .top = 45,
       .width = 100, .height = 20, .tabIndex = 2, .caption = "One", .index = 1},
      {.name = "rbtnMode", .kind = K::RadioButton, .parent = "cvsMode", .left = 20, .top = 70,
       .width = 100, .height = 20, .tabIndex = 1, .caption = "Zero", .index = 0},
      {.name = "stFirst", .kind = K::TextField, .left = 200, .top = 10, .width = 80,
       .height = 22, .tabIndex = 0},
  });
  // Elements are fetched by their index field, not by the order of their rows in the table.
  QAbstractButton* e0 = ui.element("rbtnMode", 0);
  QAbstractButton* e1 = ui.element("rbtnMode", 1);
  QAbstractButton* e2 = ui.element("rbtnMode", 2);
  QVERIFY(e0 && e1 && e2);
  QCOMPARE(e0->text(), QString("Zero"));
  QCOMPARE(e2->objectName(), QString("rbtnMode"));
  // The array behaves as a button group whose ids are the element indexes, so element 1 has id 1.
  QCOMPARE(ui.array("rbtnMode")->id(e1), 1);
  // value = 1 on the index-2 row left "Two" checked.
  QVERIFY(e2->isChecked());
  // The group is exclusive: checking Zero unchecks Two, and checkedId follows.
  e0->setChecked(true);
  QVERIFY(!e2->isChecked());
  QCOMPARE(ui.array("rbtnMode")->checkedId(), 0);

  // stFirst (0), then the canvas (1) with its children by their own tab index, then pbLast.
  QList<QWidget*> expected{ui.control("stFirst"), e2, e0, e1, ui.control("pbLast")};
  // Each step walks the focus chain, skipping widgets without Qt::TabFocus such as the canvas
  // itself; inside the canvas, tab indexes 0, 1, 2 give Two, Zero, One.
  for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
    QWidget* next = expected[i]->nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    QCOMPARE(next, expected[i + 1]);
  }
}

// A typo in a control's name or class is caught where the control is fetched.
void TestPlatformWindow::checkedLookupFailsLoudly() {
  QWidget w;
  WindowBuilder ui(&w, 200, 100);
  using K = ControlKind;
  ui.Build({
      {.name = "chkA", .kind = K::CheckBox, .left = 10, .top = 10, .width = 80, .height = 20},
      {.name = "rbtnB", .kind = K::RadioButton, .left = 10, .top = 40, .width = 80,
       .height = 20, .index = 0},
  });
  QVERIFY(ui.get<QCheckBox>("chkA"));
  // Asking for QWidget succeeds for any control, since every control is a QWidget.
  QVERIFY(ui.get<QWidget>("chkA"));
  // The indexed get returns the same element as the unchecked element lookup.
  QCOMPARE(ui.get<QRadioButton>("rbtnB", 0), ui.element("rbtnB", 0));
  QVERIFY_THROWS_EXCEPTION(NilObjectException, ui.get<QCheckBox>("chkX"));
  // A control that exists but has another class throws just like a missing name.
  QVERIFY_THROWS_EXCEPTION(NilObjectException, ui.get<QLabel>("chkA"));
  // Index 1 was never built in rbtnB, so the indexed get throws.
  QVERIFY_THROWS_EXCEPTION(NilObjectException, ui.get<QRadioButton>("rbtnB", 1));
  QVERIFY_THROWS_EXCEPTION(NilObjectException, ui.get<QRadioButton>("rbtnX", 0));
  try {
    ui.get<QCheckBox>("chkX");
  } catch (const NilObjectException& e) {
    // The exception message names the control that was asked for.
    QVERIFY2(e.Message().contains("chkX"), qPrintable(e.Message()));
  }
  // The unchecked lookup still answers nullptr for code that asks whether a control exists.
  QVERIFY(!ui.control("chkX"));
}

// On a QMainWindow the given size belongs to the content area below the menu bar; the window
// itself is taller by the menu bar's height.
void TestPlatformWindow::mainWindowContentSize() {
  QMainWindow w;
  w.setMenuBar(new QMenuBar(&w));
  w.menuBar()->addMenu("&File");
  WindowBuilder ui(&w, 758, 661);
  // Right | Bottom keeps the button 20 px from the right edge (758 - 738) and 20 px from the
  // bottom (661 - 641).
  ui.Build({{.name = "pbGo", .kind = ControlKind::PushButton, .left = 658, .top = 621,
             .width = 80, .height = 20, .locks = Lock::Right | Lock::Bottom}});
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCOMPARE(ui.content()->size(), QSize(758, 661));
  QCOMPARE(w.height(), 661 + w.menuBar()->height());
  QCOMPARE(ui.control("pbGo")->pos(), QPoint(658, 621));
  w.resize(w.width() + 40, w.height() + 30);
  // Growing by 40 x 30 moves the button by the same amounts: 658 + 40 = 698 and 621 + 30 = 651.
  QCOMPARE(ui.control("pbGo")->pos(), QPoint(698, 651));
}

void TestPlatformWindow::locks_data() {
  QTest::addColumn<unsigned>("locks");
  QTest::addColumn<QSize>("newSize");
  QTest::addColumn<QRect>("expected");
  const QRect start(50, 40, 100, 60);  // in a 300 x 200 window
  QTest::newRow("left top stays") << unsigned(Lock::Left | Lock::Top) << QSize(400, 260) << start;
  // With no lock the control behaves like left and top: it neither moves nor grows.
  QTest::newRow("none stays") << unsigned(Lock::None) << QSize(400, 260) << start;
  // Widening the window by 100 moves a right-locked control by 100: x 50 becomes 150.
  QTest::newRow("right moves") << unsigned(Lock::Top | Lock::Right) << QSize(400, 260)
                               << QRect(150, 40, 100, 60);
  // Height grows by 60, so a bottom-locked control moves from y 40 to 100.
  QTest::newRow("bottom moves") << unsigned(Lock::Left | Lock::Bottom) << QSize(400, 260)
                                << QRect(50, 100, 100, 60);
  // Locked on both sides, the width takes all of the 100 px growth: 100 becomes 200.
  QTest::newRow("left right stretches") << unsigned(Lock::Left | Lock::Top | Lock::Right)
                                        << QSize(400, 260) << QRect(50, 40, 200, 60);
  // Shrinking by 50 x 20 with all four locks shrinks the control to 50 x 40 and leaves its corner
  // in place.
  QTest::newRow("all four stretch") << unsigned(Lock::All) << QSize(250, 180)
                                    << QRect(50, 40, 50, 40);
  // Shrinking by 20 x 10 moves a right-and-bottom-locked control back to (30, 30).
  QTest::newRow("right bottom moves back") << unsigned(Lock::Right | Lock::Bottom)
                                           << QSize(280, 190) << QRect(30, 30, 100, 60);
}

void TestPlatformWindow::locks() {
  QFETCH(unsigned, locks);
  QFETCH(QSize, newSize);
  QFETCH(QRect, expected);
  QWidget w;
  WindowBuilder ui(&w, 300, 200);
  // The locks column arrives as unsigned and goes straight into the row.
  ui.Build({{.name = "c", .kind = ControlKind::Canvas, .left = 50, .top = 40, .width = 100,
             .height = 60, .locks = locks}});
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.resize(newSize);
  // Checked after one resize from the 300 x 200 start, so each row's numbers are offsets from the
  // layout rectangle.
  QCOMPARE(ui.control("c")->geometry(), expected);
  // Back to the start size: back to the layout's rectangle.
  w.resize(300, 200);
  QCOMPARE(ui.control("c")->geometry(), QRect(50, 40, 100, 60));
}

// A locked child follows the change in its stretched parent's size, and a size that was clamped
// must not be lost.
void TestPlatformWindow::lockedChildOfStretchedGroup() {
  QWidget w;
  WindowBuilder ui(&w, 300, 200);
  using K = ControlKind;
  ui.Build({
      {.name = "Group", .kind = K::GroupBox, .left = 10, .top = 10, .width = 280, .height = 180,
       .locks = Lock::All},
      {.name = "list", .kind = K::Canvas, .parent = "Group", .left = 20, .top = 30,
       .width = 260, .height = 120, .locks = Lock::All},
      {.name = "btn", .kind = K::Canvas, .parent = "Group", .left = 20, .top = 160,
       .width = 16, .height = 16, .locks = Lock::Left | Lock::Bottom},
  });
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // Shrinking far below the list's size and growing back restores it exactly.
  w.resize(100, 60);
  // Window 300 -> 100 wide shrinks the group by 200, so the list goes 260 -> 60; height 200 -> 60
  // takes 140 off, and 120 - 140 is clamped to 0.
  QCOMPARE(ui.control("list")->width(), 60);
  QCOMPARE(ui.control("list")->height(), 0);
  w.resize(400, 300);
  // At 400 x 300 the list is its layout rectangle plus the 100 px growth in each direction, worked
  // out from the layout and not from the clamped 0: (10, 20) in the group, 360 x 220.
  QCOMPARE(ui.control("list")->geometry(), QRect(10, 20, 360, 220));
  // The button keeps its left edge, and its bottom lock moves it from y 150 to 250 in the group.
  QCOMPARE(ui.control("btn")->geometry(), QRect(10, 250, 16, 16));
}

// Each row gives a key and modifiers, the control that has the focus, whether the default button
// is enabled, whether a click is expected, and whether the button held the focus first.
void TestPlatformWindow::defaultButtonOfDocumentWindow_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("focus");   // the control holding the focus
  QTest::addColumn<bool>("enabled");    // the default button
  QTest::addColumn<bool>("pressed");
  QTest::addColumn<bool>("hadFocus");   // the default button had the focus before
  const int none = Qt::NoModifier;
  QTest::newRow("return in a text field") << int(Qt::Key_Return) << none << "stText" << true
                                          << true << false;
  QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "stText"
                                << true << true << false;
  QTest::newRow("return on a check box") << int(Qt::Key_Return) << none << "chk" << true << true
                                         << false;
  // Shift held with Enter is not taken as a press of the default button.
  QTest::newRow("shift+enter is not a press") << int(Qt::Key_Enter) << int(Qt::ShiftModifier)
                                              << "stText" << true << false << false;
  QTest::newRow("disabled button") << int(Qt::Key_Return) << none << "stText" << false << false
                                   << false;
  // A QTextEdit takes Return itself, so the default button is not pressed.
  QTest::newRow("a control that takes return") << int(Qt::Key_Return) << none << "txtEdit" << true
                                               << false << false;
  // Focus passes through the default button and away, and Return must still press it.
  QTest::newRow("return after the button had the focus")
      << int(Qt::Key_Return) << none << "stText" << true << true << true;
  QTest::newRow("another key") << int(Qt::Key_A) << none << "chk" << true << false << false;
}

// A document window is no dialog, yet its default button answers Return and Enter that the
// focused control leaves alone.
void TestPlatformWindow::defaultButtonOfDocumentWindow() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, focus);
  QFETCH(bool, enabled);
  QFETCH(bool, pressed);
  QFETCH(bool, hadFocus);
  // A QMainWindow, not a QDialog, so Qt's own dialog handling of default buttons does not apply
  // here.
  QMainWindow w;
  WindowBuilder ui(&w, 300, 200);
  using K = ControlKind;
  ui.Build({
      {.name = "stText", .kind = K::TextField, .left = 10, .top = 10, .width = 80, .height = 22,
       .tabIndex = 0},
      {.name = "chk", .kind = K::CheckBox, .left = 10, .top = 40, .width = 80, .height = 20,
       .tabIndex = 1, .caption = "Check"},
      {.name = "txtEdit", .kind = K::Custom, .left = 10, .top = 70, .width = 80, .height = 60,
       .tabIndex = 2, .factory = [](QWidget* p) { return new QTextEdit(p); }},
      {.name = "pbGo", .kind = K::PushButton, .left = 200, .top = 170, .width = 80, .height = 20,
       .tabIndex = 3, .enabled = enabled, .caption = "Go", .role = PushRole::Default},
  });
  int clicks = 0;
  // Counting the clicked signal shows whether the key press turned into a button press.
  QObject::connect(ui.get<QPushButton>("pbGo"), &QPushButton::clicked, [&] { ++clicks; });
  w.show();
  w.activateWindow();
  // Waiting until the window is active makes setFocus take effect and the key reach the target.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  if (hadFocus) {
    ui.control("pbGo")->setFocus();
    QCOMPARE(QApplication::focusWidget(), ui.control("pbGo"));
  }
  QWidget* target = ui.control(focus);
  target->setFocus();
  QCOMPARE(QApplication::focusWidget(), target);
  // keyClick sends both the press and the release to the focused target.
  QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(clicks, pressed ? 1 : 0);
}

QTEST_MAIN(TestPlatformWindow)
#include "test_platform_window.moc"
