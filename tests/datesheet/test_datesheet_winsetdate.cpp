// The "Set Date and Time" sheet on the real main window: it shows the window's own date,
// writes a picked day into it with the time of day kept, and Cancel/Escape change nothing.
#include "datesheet/WinSetDate.h"
#include "controls/iCalMiniCalendar.h"
#include "mainwindow/winMain.h"
#include "controls/ButtonCanvas.h"
#include "platform/Date.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(Date)

namespace {

// Clicks a point of the calendar the way the user does.
void Click(iCalMiniCalendar* cal, QPoint p) { QTest::mouseClick(cal, Qt::LeftButton, {}, p); }

// The calendar centre of a day cell (column 1..7, row 1..6) of the 182 x 188 calendar.
QPoint Cell(int column, int row) { return QPoint(26 * column - 13, 38 + 25 * row - 12); }

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class TestWinSetDate : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void pickWritesTheDay_data();
  void pickWritesTheDay();
  void cancelAndEscape_data();
  void cancelAndEscape();
  void pressesThatPickNothing();
  void followsTheWindowsDate();
  void calendarButtonTakesTypedDate();

private:
  WinSetDate* OpenSheet();
  winMain* mWin = nullptr;
};

void TestWinSetDate::initTestCase() {
  mWin = winMain::instance();
  mWin->show();
  QVERIFY(QTest::qWaitForWindowExposed(mWin));
}

WinSetDate* TestWinSetDate::OpenSheet() {
  WinSetDate::Show(mWin);
  const QList<WinSetDate*> sheets = mWin->findChildren<WinSetDate*>();
  if (sheets.size() != 1)
    return nullptr;
  WinSetDate* sheet = sheets.first();
  if (!QTest::qWaitForWindowExposed(sheet))
    return nullptr;
  return sheet;
}

void TestWinSetDate::pickWritesTheDay_data() {
  QTest::addColumn<Date>("start");
  QTest::addColumn<int>("nextArrows");
  QTest::addColumn<QPoint>("cell");
  QTest::addColumn<Date>("expected");
  // February 2011 starts on Tuesday: the 10th is column 5, row 2.
  QTest::newRow("31 January to 10 February")
      << Date::FromFields(2011, 1, 31, 10, 0, 0) << 1 << Cell(5, 2)
      << Date::FromFields(2011, 2, 10, 10, 0, 0);
  // Two steps from June 2009 reach August, which starts on Saturday: the 3rd is column 2, row 2.
  QTest::newRow("two months on from June 2009")
      << Date::FromFields(2009, 6, 18, 14, 30, 0) << 2 << Cell(2, 2)
      << Date::FromFields(2009, 8, 3, 14, 30, 0);
  // The sheet applies no earliest date of its own. March 1900 starts on Thursday.
  QTest::newRow("before 1904") << Date::FromFields(1900, 3, 5, 1, 2, 3) << 0 << Cell(5, 1)
                               << Date::FromFields(1900, 3, 1, 1, 2, 3);
}

void TestWinSetDate::pickWritesTheDay() {
  QFETCH(Date, start);
  QFETCH(int, nextArrows);
  QFETCH(QPoint, cell);
  QFETCH(Date, expected);

  mWin->d = start;
  QPointer<WinSetDate> sheet = OpenSheet();
  QVERIFY(sheet);
  QCOMPARE(sheet->windowTitle(), QString("Set Date and Time"));
  QCOMPARE(sheet->windowModality(), Qt::WindowModal);
  QCOMPARE(sheet->size(), QSize(210, 254));
  iCalMiniCalendar* cal = sheet->iCalMiniCalendar1();
  QCOMPARE(cal->geometry(), QRect(14, 14, 182, 188));
  QCOMPARE(cal->CurrentDate, &mWin->d);
  QCOMPARE(cal->currentmonth, start.Month());
  QCOMPARE(cal->currentyear, start.Year());
  QVERIFY(!cal->SelectedDate);

  for (int i = 0; i < nextArrows; ++i)
    Click(cal, QPoint(169, 15));
  QVERIFY(sheet);   // moving between months keeps the sheet open
  Click(cal, cell);

  QCOMPARE(mWin->d, expected);
  QCOMPARE(mWin->stDate->text(), expected.ShortDate());
  QVERIFY(sheet->isHidden());
  FlushDeletes();
  QVERIFY(!sheet);
}

void TestWinSetDate::cancelAndEscape_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("Cancel button") << false;
  QTest::newRow("Escape key") << true;
}

void TestWinSetDate::cancelAndEscape() {
  QFETCH(bool, escape);
  const Date start = Date::FromFields(2011, 1, 31, 10, 0, 0);
  mWin->d = start;
  mWin->UpdateDate();
  const QString shown = mWin->stDate->text();
  QPointer<WinSetDate> sheet = OpenSheet();
  QVERIFY(sheet);
  Click(sheet->iCalMiniCalendar1(), QPoint(169, 15));   // look at another month first
  if (escape)
    QTest::keyClick(sheet, Qt::Key_Escape);
  else
    QTest::mouseClick(sheet->btnCancel(), Qt::LeftButton);
  QVERIFY(!sheet || sheet->isHidden());
  FlushDeletes();
  QVERIFY(!sheet);
  QCOMPARE(mWin->d, start);
  QCOMPARE(mWin->stDate->text(), shown);
}

void TestWinSetDate::pressesThatPickNothing() {
  const Date start = Date::FromFields(2009, 6, 18, 14, 30, 0);
  mWin->d = start;
  QPointer<WinSetDate> sheet = OpenSheet();
  QVERIFY(sheet);
  iCalMiniCalendar* cal = sheet->iCalMiniCalendar1();
  Click(cal, Cell(1, 1));          // May 31, greyed
  Click(cal, Cell(6, 6));          // a July day, greyed
  Click(cal, QPoint(91, 15));      // the title
  QVERIFY(sheet->isVisible());
  QCOMPARE(mWin->d, start);
  sheet->reject();
  FlushDeletes();
  QVERIFY(!sheet);
}

void TestWinSetDate::followsTheWindowsDate() {
  // The calendar holds the window's date object: a later assignment shows at the next paint.
  mWin->d = Date::FromFields(2009, 6, 18, 14, 30, 0);
  QPointer<WinSetDate> sheet = OpenSheet();
  QVERIFY(sheet);
  mWin->d = Date::FromFields(2009, 6, 20, 14, 30, 0);
  QCOMPARE(sheet->iCalMiniCalendar1()->CurrentDate->Day(), 20);
  sheet->btnCancel()->click();
  FlushDeletes();
  QVERIFY(!sheet);
}

void TestWinSetDate::calendarButtonTakesTypedDate() {
  // The calendar button first takes a valid typed date, then opens a new sheet on it.
  mWin->chkDate->setChecked(true);
  mWin->rbtnDateMode(0)->setChecked(true);
  mWin->UpdateGUI();
  QVERIFY(mWin->btnDate->isEnabled());
  mWin->d = Date::FromFields(2009, 6, 18, 14, 30, 0);
  mWin->stDate->setText(Date::FromFields(2011, 1, 31).ShortDate());
  mWin->btnDate->Push();
  const QList<WinSetDate*> sheets = mWin->findChildren<WinSetDate*>();
  QCOMPARE(sheets.size(), 1);
  QPointer<WinSetDate> sheet = sheets.first();
  QVERIFY(QTest::qWaitForWindowExposed(sheet));
  QCOMPARE(mWin->d, Date::FromFields(2011, 1, 31, 14, 30, 0));
  QCOMPARE(sheet->iCalMiniCalendar1()->currentmonth, 1);
  QCOMPARE(sheet->iCalMiniCalendar1()->currentyear, 2011);
  sheet->reject();
  FlushDeletes();
  QVERIFY(!sheet);
}

QTEST_MAIN(TestWinSetDate)
#include "test_datesheet_winsetdate.moc"
