// The month calendar: its pictures, the day grid, the drawing rendered into an image, the hit
// test of the 182 x 188 instance, month stepping by arrows and wheel.
#include "controls/iCalMiniCalendar.h"
#include "controls/iCalPictureTexts.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Opens the protected pictures and the font lookup to the test.
class Probe : public iCalMiniCalendar {
public:
  using iCalMiniCalendar::headerbgpic;
  using iCalMiniCalendar::hilightpic;
  using iCalMiniCalendar::loadpics;
  using iCalMiniCalendar::shadowLR;
  using iCalMiniCalendar::shadowUL;
  QStringList fonts;
  bool fakeFonts = false;
  bool FontAvailable(const QString& name) const override {
    return fakeFonts ? fonts.contains(name) : iCalMiniCalendar::FontAvailable(name);
  }
};

// A calendar of the sheet's size, opened on the given date, without a window.
struct Opened {
  Date current;
  Probe cal;
  Opened(int y, int m, int d, int hh = 14, int mm = 30) : current(Date::FromFields(y, m, d, hh, mm, 0)) {
    cal.resize(182, 188);
    cal.CurrentDate = &current;
    cal.Event_Open();
  }
  QImage Render() {
    QImage img(182, 188, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    cal.Draw(cal.currentmonth, cal.currentyear, p, 182, 188);
    return img;
  }
};

QColor Px(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

}  // namespace

class TestCalendar : public QObject {
  Q_OBJECT
private slots:
  void pictures();
  void malformedPictureTexts_data();
  void malformedPictureTexts();
  void monthFacts();
  void opening();
  void dayGrid_data();
  void dayGrid();
  void layout();
  void drawing();
  void hitTest_data();
  void hitTest();
  void pickKeepsTimeOfDay();
  void pressBeforeFirstPaint();
  void stepping();
  void wheelOnScreen();
};

void TestCalendar::pictures() {
  Probe cal;
  cal.loadpics();
  QCOMPARE(cal.headerbgpic.size(), QSize(1, 36));
  QCOMPARE(Px(cal.headerbgpic, 0, 0), QColor(234, 236, 241));
  QCOMPARE(Px(cal.headerbgpic, 0, 35), QColor(211, 216, 225));
  QCOMPARE(Px(cal.shadowLR, 3, 3), QColor(69, 82, 106));
  QCOMPARE(Px(cal.hilightpic, 0, 24), QColor(63, 83, 131));
  QCOMPARE(Px(cal.hilightpic, 0, 0), QColor(67, 86, 131));     // leading zeros are digits
  // Entries run row by row: entry 4 is (0, 1), entry 5 is (1, 1), entry 15 is (3, 3).
  QCOMPARE(Px(cal.shadowUL, 0, 1), QColor(33, 45, 63));
  QCOMPARE(Px(cal.shadowUL, 1, 1), QColor(39, 53, 73));
  QCOMPARE(Px(cal.shadowUL, 3, 3), QColor(79, 110, 159));
  QVERIFY(!cal.shadowUL.hasAlphaChannel());

  const QImage before = cal.shadowUL;
  cal.loadpics();
  QCOMPARE(cal.shadowUL, before);
}

void TestCalendar::malformedPictureTexts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QSize>("size");   // empty: no picture at all
  QTest::newRow("too few entries") << "2|2|000000000,255255255,001002003" << QSize(2, 2);
  QTest::newRow("too many entries") << "2|1|000000000,001002003,004005006" << QSize(2, 1);
  QTest::newRow("no fields") << "garbage" << QSize();
  QTest::newRow("zero width") << "0|3|" << QSize();
  QTest::newRow("absurd size") << "99999|99999|000000000" << QSize();
}

void TestCalendar::malformedPictureTexts() {
  QFETCH(QString, text);
  QFETCH(QSize, size);
  const QImage img = iCalMiniCalendar::PictureFromText(text);
  if (size.isEmpty()) {
    QVERIFY(img.isNull());
    return;
  }
  QCOMPARE(img.size(), size);
  for (int x = 0; x < size.width(); ++x)
    for (int y = 0; y < size.height(); ++y)
      QCOMPARE(qAlpha(img.pixel(x, y)), 0);   // blank, not read past the text
}

void TestCalendar::monthFacts() {
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(2, 2024), 29);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(2, 2023), 28);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(2, 2000), 29);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(2, 1900), 28);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(2, 2100), 28);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(13, 2010), 0);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(9, 2010), 30);
  QCOMPARE(iCalMiniCalendar::DaysOfMonth(12, 2010), 31);
  Opened o(2009, 6, 18);
  QCOMPARE(o.cal.MonthName(12), QString("December"));
  QCOMPARE(o.cal.MonthName(0), QString());
  QCOMPARE(o.cal.MonthName(13), QString());
}

void TestCalendar::opening() {
  Opened o(2009, 6, 18);
  QCOMPARE(o.cal.currentmonth, 6);
  QCOMPARE(o.cal.currentyear, 2009);
  QCOMPARE(o.cal.CurrentDate, &o.current);   // borrowed, not copied
  QVERIFY(!o.cal.SelectedDate);

  Clock::SetNowSource([] { return Date::FromFields(2012, 3, 4, 5, 6, 7).TotalSecondsExact(); });
  Probe own;
  own.Event_Open();
  Clock::SetNowSource({});
  QVERIFY(own.CurrentDate);
  QCOMPARE(own.currentmonth, 3);
  QCOMPARE(own.currentyear, 2012);

  const QList<QPair<QStringList, QString>> fonts = {
      {{"Helvetica Neue", "Helvetica"}, "Helvetica Neue"},
      {{"Helvetica"}, "Helvetica"},
      {{"Arial"}, "System"},
  };
  for (const auto& [installed, chosen] : fonts) {
    Probe p;
    p.fakeFonts = true;
    p.fonts = installed;
    p.Event_Open();
    QCOMPARE(p.textfont, chosen);
  }
}

void TestCalendar::dayGrid_data() {
  QTest::addColumn<int>("year");
  QTest::addColumn<int>("month");
  QTest::addColumn<int>("firstColumn");   // column of day 1 in row 1
  QTest::newRow("starts on Sunday: February 2015") << 2015 << 2 << 1;
  QTest::newRow("31 days from Saturday: August 2015") << 2015 << 8 << 7;
  QTest::newRow("June 2009 from Monday") << 2009 << 6 << 2;
  QTest::newRow("January 2010 from Friday") << 2010 << 1 << 6;
  QTest::newRow("leap February 2024 from Thursday") << 2024 << 2 << 5;
}

void TestCalendar::dayGrid() {
  QFETCH(int, year);
  QFETCH(int, month);
  QFETCH(int, firstColumn);
  Opened o(year, month, 1);
  o.Render();
  const int last = iCalMiniCalendar::DaysOfMonth(month, year);
  for (int col = 0; col <= 7; ++col) {
    for (int row = 0; row <= 6; ++row) {
      const int index = (row - 1) * 7 + (col - 1);   // reading order, 0 = row 1 column 1
      const int day = index - (firstColumn - 1) + 1;
      const int expected = (col >= 1 && row >= 1 && day >= 1 && day <= last) ? day : 0;
      QVERIFY2(o.cal.dategrid[col][row] == expected,
               qPrintable(QString("cell %1,%2").arg(col).arg(row)));
    }
  }
}

void TestCalendar::layout() {
  Opened o(2009, 6, 18);
  o.Render();
  QCOMPARE(o.cal.headerbreak, 38);
  QCOMPARE(o.cal.dayheight, 25.0);
  QCOMPARE(o.cal.daywidth, 26.0);

  // 187 - 37 is already divisible by 6: the grid starts right below the header picture.
  QImage img(182, 187, QImage::Format_ARGB32);
  QPainter p(&img);
  o.cal.Draw(6, 2009, p, 182, 187);
  QCOMPARE(o.cal.headerbreak, 37);
  QCOMPARE(o.cal.dayheight, 25.0);
}

void TestCalendar::drawing() {
  // June 2009 starts on Monday: the 18th (current) is column 5 row 3, the 24th (selected)
  // column 4 row 4, May 31 leads in column 1, July's days trail from row 5 column 4.
  Opened o(2009, 6, 18);
  o.cal.SelectedDate = Date::FromFields(2009, 6, 24, 9, 0, 0);
  const QImage img = o.Render();

  const QColor frame(0xAB, 0xAB, 0xAB);
  for (QPoint p : {QPoint(0, 0), QPoint(181, 0), QPoint(0, 187), QPoint(181, 187), QPoint(0, 100),
                   QPoint(181, 100), QPoint(90, 187)})
    QCOMPARE(Px(img, p.x(), p.y()), frame);

  QCOMPARE(Px(img, 26, 150), QColor(0xA1, 0xAB, 0xBA));   // dark vertical grid line
  QCOMPARE(Px(img, 27, 150), QColor(0xD8, 0xD9, 0xDF));   // its light neighbour
  QCOMPARE(Px(img, 40, 63), QColor(0xA1, 0xAB, 0xBA));    // dark horizontal line
  QCOMPARE(Px(img, 40, 64), QColor(0xD6, 0xD6, 0xDD));    // light horizontal line
  QCOMPARE(Px(img, 29, 141), QColor(0xC6, 0xCA, 0xD2));   // background of a shown day

  QCOMPARE(Px(img, 2, 41), QColor(0xD9, 0xDD, 0xE4));     // leading cell
  QCOMPARE(Px(img, 1, 41), QColor(0xD9, 0xDD, 0xE4));     // column 1's grey starts at x 1
  QCOMPARE(Px(img, 55, 166), QColor(0xD0, 0xD4, 0xDB));   // trailing cell, column 3 row 6
  QCOMPARE(Px(img, 53, 166), QColor(0xD8, 0xD9, 0xDF));   // the grey leaves the light line

  QCOMPARE(Px(img, 104, 88), QColor(26, 34, 46));         // sunken cell's upper-left corner
  QCOMPARE(Px(img, 108, 92), QColor(0x59, 0x72, 0x99));   // sunken fill

  QCOMPARE(Px(img, 90, 113), QColor(0x59, 0x69, 0x94));   // selection: top edge
  QCOMPARE(Px(img, 78, 125), QColor(0x56, 0x65, 0x90));   // left
  QCOMPARE(Px(img, 104, 125), QColor(0x68, 0x74, 0x96));  // right
  QCOMPARE(Px(img, 90, 138), QColor(0x54, 0x65, 0x92));   // bottom
  QCOMPARE(Px(img, 80, 134), QColor(11, 98, 224));        // highlight picture inside

  QCOMPARE(Px(img, 15, 14), QColor(0x4E, 0x4E, 0x4E));    // previous-month arrow
  QCOMPARE(Px(img, 167, 14), QColor(0x4E, 0x4E, 0x4E));   // next-month arrow
  bool lightCopy = false;
  for (int y = 18; y <= 21; ++y)
    lightCopy = lightCopy || Px(img, 17, y) == QColor(0xF6, 0xF6, 0xF6);
  QVERIFY(lightCopy);

  // Another month shows neither the sunken nor the selected day.
  o.cal.StepMonth(+1);
  const QImage july = o.Render();
  QCOMPARE(Px(july, 108, 92), QColor(0xC6, 0xCA, 0xD2));
  QCOMPARE(Px(july, 90, 125) == QColor(11, 98, 224), false);
}

void TestCalendar::hitTest_data() {
  QTest::addColumn<QPoint>("press");
  QTest::addColumn<int>("day");     // picked day of June 2009, 0 for none
  QTest::addColumn<int>("month");   // month shown afterwards
  QTest::newRow("y 39 is header") << QPoint(60, 39) << 0 << 6;
  QTest::newRow("y 40 is row 1") << QPoint(60, 40) << 2 << 6;
  QTest::newRow("y 63 is row 1") << QPoint(60, 63) << 2 << 6;
  QTest::newRow("y 64 is row 2") << QPoint(60, 64) << 9 << 6;
  QTest::newRow("x 26 is column 1") << QPoint(26, 64) << 7 << 6;
  QTest::newRow("x 1 is column 1") << QPoint(1, 64) << 7 << 6;
  QTest::newRow("x 27 is column 2") << QPoint(27, 64) << 8 << 6;
  QTest::newRow("x 0 is no column") << QPoint(0, 100) << 0 << 6;
  QTest::newRow("leading May 31") << QPoint(10, 50) << 0 << 6;
  QTest::newRow("trailing July 1") << QPoint(90, 150) << 0 << 6;
  QTest::newRow("last row, last column") << QPoint(181, 187) << 0 << 6;
  QTest::newRow("previous arrow, left top") << QPoint(8, 10) << 0 << 5;
  QTest::newRow("previous arrow, right bottom") << QPoint(18, 20) << 0 << 5;
  QTest::newRow("left of previous arrow") << QPoint(7, 15) << 0 << 6;
  QTest::newRow("right of previous arrow") << QPoint(19, 15) << 0 << 6;
  QTest::newRow("above previous arrow") << QPoint(13, 9) << 0 << 6;
  QTest::newRow("below previous arrow") << QPoint(13, 21) << 0 << 6;
  QTest::newRow("next arrow, left") << QPoint(164, 15) << 0 << 7;
  QTest::newRow("next arrow, right") << QPoint(174, 15) << 0 << 7;
  QTest::newRow("right of next arrow") << QPoint(175, 15) << 0 << 6;
  QTest::newRow("title") << QPoint(91, 15) << 0 << 6;
}

void TestCalendar::hitTest() {
  QFETCH(QPoint, press);
  QFETCH(int, day);
  QFETCH(int, month);
  Opened o(2009, 6, 18);
  o.Render();
  QSignalSpy selected(&o.cal, &iCalMiniCalendar::DateSelected);
  QVERIFY(o.cal.Event_MouseDown(press.x(), press.y()));
  QCOMPARE(o.cal.currentmonth, month);
  QCOMPARE(selected.count(), day ? 1 : 0);
  QCOMPARE(bool(o.cal.SelectedDate), day != 0);
  if (day) {
    QCOMPARE(o.cal.SelectedDate->Day(), day);
    QCOMPARE(o.cal.SelectedDate->Month(), 6);
    QCOMPARE(o.cal.SelectedDate->Year(), 2009);
  }
  QCOMPARE(o.current, Date::FromFields(2009, 6, 18, 14, 30, 0));   // never touched
}

void TestCalendar::pickKeepsTimeOfDay() {
  // The first pick takes the current time of day; later ones keep what the date has.
  Clock::SetNowSource([] { return Date::FromFields(2012, 3, 4, 5, 6, 7).TotalSecondsExact(); });
  Opened o(2009, 5, 1);
  o.Render();
  QVERIFY(o.cal.Event_MouseDown(160, 150));   // Sunday column 7 row 5: May 30
  Clock::SetNowSource({});
  QCOMPARE(*o.cal.SelectedDate, Date::FromFields(2009, 5, 30, 5, 6, 7));
  o.cal.SelectedDate = Date::FromFields(2009, 5, 31, 8, 15, 0);
  o.cal.StepMonth(+1);
  o.Render();
  QVERIFY(o.cal.Event_MouseDown(91, 64));     // June 10, a 30-day month
  QCOMPARE(*o.cal.SelectedDate, Date::FromFields(2009, 6, 10, 8, 15, 0));
}

void TestCalendar::pressBeforeFirstPaint() {
  Opened o(2009, 6, 18);   // never drawn
  QSignalSpy selected(&o.cal, &iCalMiniCalendar::DateSelected);
  o.cal.Event_MouseDown(60, 64);
  QCOMPARE(selected.count(), 1);
  QCOMPARE(o.cal.SelectedDate->Day(), 9);

  Date d = Date::FromFields(2009, 6, 18);
  Probe empty;   // no size yet: the press is ignored
  empty.resize(0, 0);
  empty.CurrentDate = &d;
  empty.Event_Open();
  QSignalSpy none(&empty, &iCalMiniCalendar::DateSelected);
  QVERIFY(empty.Event_MouseDown(60, 64));
  QCOMPARE(none.count(), 0);
  QCOMPARE(empty.currentmonth, 6);
}

void TestCalendar::stepping() {
  struct Step {
    int year, month;
    const char* how;   // "<" previous arrow, ">" next arrow, or a wheel deltaY
    int deltaY;
    int toYear, toMonth;
  };
  const Step steps[] = {
      {2010, 1, "<", 0, 2009, 12},
      {2010, 12, ">", 0, 2011, 1},
      {2010, 12, "wheel", -1, 2011, 1},
      {2010, 12, "wheel", -3, 2011, 1},
      {2010, 12, "wheel", 2, 2010, 11},
      {2010, 12, "wheel", 0, 2010, 12},
      {1, 1, "<", 0, 1, 1},
      {9999, 12, ">", 0, 9999, 12},
      {9999, 12, "wheel", -1, 9999, 12},
  };
  for (const Step& s : steps) {
    Opened o(s.year, s.month, 15);
    o.Render();
    if (QString(s.how) == "<")
      o.cal.Event_MouseDown(13, 15);
    else if (QString(s.how) == ">")
      o.cal.Event_MouseDown(169, 15);
    else
      QCOMPARE(o.cal.Event_MouseWheel(0, 0, 0, s.deltaY), false);
    QCOMPARE(o.cal.currentyear, s.toYear);
    QCOMPARE(o.cal.currentmonth, s.toMonth);
    o.Render();   // the ends of the calendar still draw
  }

  // Two steps forward from June 2009 reach August; a pick there lands in August.
  Opened o(2009, 6, 18);
  o.Render();
  o.cal.Event_MouseDown(169, 15);
  o.cal.Event_MouseDown(169, 15);
  o.Render();
  QCOMPARE(o.cal.currentmonth, 8);
}

void TestCalendar::wheelOnScreen() {
  Date d = Date::FromFields(2010, 12, 15);
  Probe cal;
  cal.resize(182, 188);
  cal.CurrentDate = &d;
  cal.show();
  QVERIFY(QTest::qWaitForWindowExposed(&cal));
  auto wheel = [&cal](int dy) {
    QWheelEvent e(QPointF(90, 100), cal.mapToGlobal(QPointF(90, 100)), QPoint(), QPoint(0, dy),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&cal, &e);
  };
  wheel(-120);   // a notch towards the user: the next month
  QCOMPARE(cal.currentmonth, 1);
  QCOMPARE(cal.currentyear, 2011);
  wheel(120);
  QCOMPARE(cal.currentmonth, 12);
  for (int i = 0; i < 4; ++i)
    wheel(-30);  // a fine-grained wheel: four small steps make one notch
  QCOMPARE(cal.currentmonth, 1);

  QSignalSpy selected(&cal, &iCalMiniCalendar::DateSelected);
  QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(60, 64));   // January 2011: the 4th
  QCOMPARE(selected.count(), 1);
  QCOMPARE(*cal.SelectedDate, Date::FromFields(2011, 1, 4, cal.SelectedDate->Hour(),
                                                cal.SelectedDate->Minute(), cal.SelectedDate->Second()));
}

QTEST_MAIN(TestCalendar)
#include "test_controls_calendar.moc"
