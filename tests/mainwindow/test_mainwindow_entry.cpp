// The date and time entry of the main window: display, the typed-date check, arrows and fields,
// the enable rules and the drop on "New date:".
#include "MainWindowFixture.h"
#include "app/App.h"
#include "controls/ButtonCanvas.h"
#include "controls/NumberField.h"
#include "controls/iCalMiniCalendar.h"
#include "datesheet/WinSetDate.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/UpDownArrows.h"
#include "platform/KeyText.h"
#include "platform/Seams.h"
#include "support/TempTree.h"
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <limits>

using namespace MainWindowFixture;

// Drives the main window's date and time entry through its public members and slots and checks
// what they leave behind: how keys become text, the fixed text forms of the display routines,
// reading a typed absolute date, the arrow handlers and typed fields, which widgets each set of
// choices enables, drops on the new-date group, and the Go button. Every test gets its window from
// the fixture's Opened, and cleanup deletes whatever winMain::existing returns. Message boxes are
// captured by a Seams::Script installed through a ScriptGuard for the guard's scope, so tests read
// a box's text, title and code instead of showing a dialog. The two metatype declarations let Date
// and DateTimeMode values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Date)

namespace {
using Handler = void (winMain::*)();
// Maps the handler names used in arrows_data to pointers to winMain members, so a data row can
// name its handler as a string. The map is a function-local static built on the first call and
// returned by reference. arrows checks that the name is a key before calling value(), because
// value() on an unknown key returns a null member pointer.
const QMap<QString, Handler>& Handlers() {
  static const QMap<QString, Handler> map{
      {"udHour_Up", &winMain::udHour_Up},       {"udHour_Down", &winMain::udHour_Down},
      {"udMinute_Up", &winMain::udMinute_Up},   {"udSecond_Down", &winMain::udSecond_Down},
      {"udHour1_Down", &winMain::udHour1_Down}, {"udMinute1_Down", &winMain::udMinute1_Down},
      {"udSecond1_Up", &winMain::udSecond1_Up}, {"udDay_Up", &winMain::udDay_Up},
      {"udDay_Down", &winMain::udDay_Down}};
  return map;
}

// Sends a real drag-enter and drop of the data to the widget; true when the drop was taken.
bool Drop(QWidget* target, QMimeData* data) {
  // The centre of the widget lies inside the target for both events; the enter event takes a
  // QPoint while the drop event takes a QPointF.
  const QPoint at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // The drop is sent only after the enter event was accepted, as in a real drag, and a refused
  // enter returns false with no drop at all.
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Compares dates by their year-month-day text only, in the 2026-03-05 form the expected values
// use, so the time of day never affects such a comparison.
QString Ymd(const Date& d) { return d.SQLDate(); }
}  // namespace

Q_DECLARE_METATYPE(DateTimeMode)

class TestMainWindowEntry : public QObject {
  Q_OBJECT
private slots:
  // init and cleanup both set US English, so the tests that change the default locale do not carry
  // it into later rows, and texts such as "3/5/2026" hold in every other test.
  void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void cleanup() {
    // Runs after every test function and every data row, so no window survives from one row to the
    // next.
    delete winMain::existing();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  // Rows give a key code, the text the event carries, and what KeyText should return. Keys without
  // printable text such as Home, End and the arrows still map to single characters. Return and
  // keypad Enter carry the same "\r" but map to different characters, and a lone Shift maps to an
  // empty string.
  void keyText_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home") << int(Qt::Key_Home) << "" << QString(QChar(1));
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r" << QString(QChar(3));
    QTest::newRow("end") << int(Qt::Key_End) << "" << QString(QChar(4));
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << QString(QChar(8));
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t" << QString(QChar(9));
    QTest::newRow("return") << int(Qt::Key_Return) << "\r" << QString(QChar(13));
    QTest::newRow("left") << int(Qt::Key_Left) << "" << QString(QChar(28));
    QTest::newRow("right") << int(Qt::Key_Right) << "" << QString(QChar(29));
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << QString(QChar(127));
    QTest::newRow("digit") << int(Qt::Key_5) << "5" << "5";
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << "-";
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << "" << "";
  }
  void keyText() {
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The event is built without a widget, so FromEvent is tested on the event alone and no focus
    // handling takes part.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QCOMPARE(KeyText::FromEvent(&e), expected);
  }

  // The display routines write the properties in their fixed text forms.
  void display() {
    winMain* w = Opened();
    w->d = Date::FromFields(2026, 3, 5, 7, 0, 9);
    w->dd = Date::FromFields(2026, 1, 1, 0, 59, 5);
    // A negative sign, a zero month and the qint32 minimum year show that the offsets print as
    // plain signed integers across their whole range.
    w->ddSign = -1;
    w->dDay = -3;
    w->dMonth = 0;
    w->dYear = std::numeric_limits<qint32>::min();
    w->UpdateDate();
    w->UpdateTime();
    w->UpdateDateOffset();
    w->UpdateTimeOffset();
    // Absolute time parts and offset time parts are padded to two digits, while the day, month and
    // year offsets are not. The US short date shows month, day and year with no leading zeros.
    QCOMPARE(w->stDate->text(), QString("3/5/2026"));
    QCOMPARE(w->stHour->text(), QString("07"));
    QCOMPARE(w->stMinute->text(), QString("00"));
    QCOMPARE(w->stSecond->text(), QString("09"));
    QCOMPARE(w->stDay->text(), QString("-3"));
    QCOMPARE(w->stMonth->text(), QString("0"));
    QCOMPARE(w->stYear->text(), QString("-2147483648"));
    QCOMPARE(w->stHour1->text(), QString("00"));
    QCOMPARE(w->stMinute1->text(), QString("59"));
    QCOMPARE(w->stSecond1->text(), QString("05"));
    // The offset time comes from the hour, minute and second of dd, and its sign is shown on its
    // own from ddSign.
    QCOMPARE(w->stPosNeg1->text(), QString("-"));
    // Only UpdateTimeOffset is called again, which shows that this routine alone refreshes the
    // sign field.
    w->ddSign = 1;
    w->UpdateTimeOffset();
    QCOMPARE(w->stPosNeg1->text(), QString("+"));
  }

  // A date shown and read back lands on the same day in both locales: no century shift.
  void dateRoundTrip_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Date>("date");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Two locales with four rows each: the first year allowed, a year in the 1900s, a leap day and
    // the last year of the 2000s. These are the years a two-digit year form could place in the
    // wrong century.
    for (const auto& [name, loc] : {std::pair{"en_US", us}, std::pair{"de_DE", de}}) {
      QTest::addRow("%s 1904-01-01", name) << loc << Date::FromFields(1904, 1, 1);
      QTest::addRow("%s 1969-07-20", name) << loc << Date::FromFields(1969, 7, 20);
      QTest::addRow("%s 2000-02-29", name) << loc << Date::FromFields(2000, 2, 29);
      QTest::addRow("%s 2099-12-31", name) << loc << Date::FromFields(2099, 12, 31);
    }
  }
  void dateRoundTrip() {
    QFETCH(QLocale, locale);
    QFETCH(Date, date);
    QLocale::setDefault(locale);
    winMain* w = Opened();
    w->d = date;
    w->UpdateDate();
    const QString shown = w->stDate->text();
    // The shown text must contain the four-digit year, so reading it back cannot depend on
    // guessing a century.
    QVERIFY2(shown.contains(QString::number(date.Year())), qPrintable(shown));
    // d is moved to another day with a known time before the parse, so the compare proves the day
    // came from the text and the time from d.
    w->d = Date::FromFields(2011, 1, 31, 10, 20, 30);
    // ParseDateField reads stDate into d, replacing only the day, so the time 10:20:30 set just
    // before stays.
    QVERIFY(w->ParseDateField(true));
    QCOMPARE(Ymd(w->d), Ymd(date));
    QCOMPARE(w->d.Hour(), 10);
    QCOMPARE(w->d.Minute(), 20);
    QCOMPARE(w->d.Second(), 30);
    // After the parse the field shows the same text again.
    QCOMPARE(w->stDate->text(), shown);
  }

  // Each row gives the typed text, the full expected error text (empty when accepted) and the day
  // d should then hold.
  void parseDateField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QString>("date");      // the date taken
    // notDate is the shared tail of the invalid-date message. Each refused row puts "Absolute
    // Date: \"" and the typed text in front of it.
    const QString notDate = "\" is not a valid date.\n\nPlease enter the date in the format "
                            "specified in the \"Date and Time\" system settings of your computer.";
    QTest::newRow("empty") << "" << "Absolute Date: \"" + notDate << "";
    QTest::newRow("words") << "next friday" << "Absolute Date: \"next friday" + notDate << "";
    // The markup is quoted into the message as typed and is not read as a date.
    QTest::newRow("markup stays text")
        << "<b>1/2/2003</b>" << "Absolute Date: \"<b>1/2/2003</b>" + notDate << "";
    QTest::newRow("no such day") << "2/30/2001" << "Absolute Date: \"2/30/2001" + notDate << "";
    // 1899 reads as a date but is refused by its year, with a message that names only the year.
    QTest::newRow("too early")
        << "12/31/1899"
        << "Absolute Date: \"1899\" is not a valid year.\n\nThe year can not be earlier than 1904."
        << "";
    QTest::newRow("first year") << "1/1/1904" << "" << "1904-01-01";
    // The two-digit year 26 is taken as 2026.
    QTest::newRow("two-digit year") << "3/5/26" << "" << "2026-03-05";
    QTest::newRow("far future") << "12/31/9999" << "" << "9999-12-31";
  }
  void parseDateField() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, date);
    // Each row runs twice, without and with error boxes, and Opened is called again on each pass.
    for (bool showErrors : {false, true}) {
      winMain* w = Opened();
      w->d = Date::FromFields(2011, 1, 31, 10, 20, 30);
      w->stDate->setText(typed);
      Seams::Script script;
      Seams::ScriptGuard guard(script);
      const bool ok = w->ParseDateField(showErrors);
      QCOMPARE(ok, message.isEmpty());
      if (ok) {
        QCOMPARE(Ymd(w->d), date);
        QCOMPARE(w->d.Hour(), 10);
        // On success the field is rewritten in d's short-date form, so "3/5/26" is replaced by
        // whatever ShortDate gives for 2026-03-05, while the hour stays 10.
        QCOMPARE(w->stDate->text(), w->d.ShortDate());
        QVERIFY(script.msgBoxes.isEmpty());
      } else {
        // On failure both d and the typed text stay as they were. A box appears only when
        // showErrors is true, and its code is checked to be 16 as given.
        QCOMPARE(Ymd(w->d), QString("2011-01-31"));
        QCOMPARE(w->stDate->text(), typed);
        QCOMPARE(script.msgBoxes.size(), showErrors ? 1 : 0);
        if (showErrors) {
          QCOMPARE(script.msgBoxes[0].text, message);
          QCOMPARE(script.msgBoxes[0].code, 16);
          QCOMPARE(script.msgBoxes[0].title, QString("Error"));
        }
      }
    }
  }

  // Leaving the date field and the calendar button take a valid date silently and ignore an
  // invalid one.
  void dateFieldLostFocus() {
    winMain* w = Opened();
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    w->d = Date::FromFields(2011, 1, 31, 10, 0, 0);
    w->stDate->setText("7/4/1999");
    // A valid typed date is taken into d, and the text already in short-date form stays.
    w->stDate_LostFocus();
    QCOMPARE(Ymd(w->d), QString("1999-07-04"));
    QCOMPARE(w->stDate->text(), QString("7/4/1999"));
    // 1800 is before 1904, so leaving the field keeps both d and the typed text and raises no box,
    // unlike Go in goButton.
    w->stDate->setText("1/1/1800");
    w->stDate_LostFocus();
    QCOMPARE(Ymd(w->d), QString("1999-07-04"));
    QCOMPARE(w->stDate->text(), QString("1/1/1800"));
    QVERIFY(script.msgBoxes.isEmpty());
  }

  // The calendar button takes a valid typed date first and opens the sheet on d; an invalid
  // text is ignored without a message.
  void calendarButton_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("date");
    QTest::newRow("valid") << "7/4/1999" << "1999-07-04";
    // In the US locale there is no month 13, so d keeps 2011-01-31.
    QTest::newRow("invalid") << "13/45/1999" << "2011-01-31";
  }
  void calendarButton() {
    QFETCH(QString, typed);
    QFETCH(QString, date);
    winMain* w = Opened();
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    w->rbtnDateMode(0)->setChecked(true);
    w->d = Date::FromFields(2011, 1, 31, 10, 0, 0);
    w->stDate->setText(typed);
    // Push runs the button's action directly. The sheet is then looked up among the window's
    // children.
    w->btnDate->Push();
    QCOMPARE(Ymd(w->d), date);
    QCOMPARE(w->d.Hour(), 10);
    QVERIFY(script.msgBoxes.isEmpty());
    auto* sheet = w->findChild<WinSetDate*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    // The sheet is modal to the main window only. It is rejected at the end so it does not stay
    // open into cleanup.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
  }

  // Arrows step by one; the time components wrap inside their own field without carrying.
  void arrows_data() {
    // Each row gives the handler, then d, dd and dDay before the call, then the expected d as an
    // SQL date-time, the expected time of dd, the expected dDay, and one field with its text
    // afterwards. An empty expectation means that value must not change.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<Date>("d");
    QTest::addColumn<Date>("dd");
    QTest::addColumn<int>("offset");      // dDay before
    QTest::addColumn<QString>("expectD");
    QTest::addColumn<QString>("expectDd");
    QTest::addColumn<int>("expectOffset");
    QTest::addColumn<QString>("field");   // a field and the text it shows afterwards
    QTest::addColumn<QString>("text");
    // d0 at 23:59 on the last day of the year puts hour and minute at the top, so any carry would
    // move the date. dd0 at 05:00:59 puts the offset second at the top and the offset minute at
    // the bottom.
    const Date d0 = Date::FromFields(2020, 12, 31, 23, 59, 0);
    const Date dd0 = Date::FromFields(2020, 1, 1, 5, 0, 59);
    const int maxInt = std::numeric_limits<qint32>::max();
    const int minInt = std::numeric_limits<qint32>::min();
    // Hour up from 23 gives 00 while the date stays 2020-12-31 and the minute stays 59.
    QTest::newRow("hour up wraps") << "udHour_Up" << d0 << dd0 << 0
                                   << "2020-12-31 00:59:00" << "" << 0 << "stHour" << "00";
    QTest::newRow("hour down") << "udHour_Down" << d0 << dd0 << 0
                               << "2020-12-31 22:59:00" << "" << 0 << "stHour" << "22";
    QTest::newRow("minute up wraps") << "udMinute_Up" << d0 << dd0 << 0
                                     << "2020-12-31 23:00:00" << "" << 0 << "stMinute" << "00";
    QTest::newRow("second down wraps") << "udSecond_Down" << d0 << dd0 << 0
                                       << "2020-12-31 23:59:59" << "" << 0 << "stSecond" << "59";
    QTest::newRow("offset hour down") << "udHour1_Down" << d0 << dd0 << 0
                                      << "" << "04:00:59" << 0 << "stHour1" << "04";
    // Offset minute down from 00 gives 59 and borrows nothing from the hour, which stays 05, while
    // the second stays 59.
    QTest::newRow("offset minute down wraps")
        << "udMinute1_Down" << d0 << dd0 << 0 << "" << "05:59:59" << 0
        << "stMinute1" << "59";
    QTest::newRow("offset second up wraps")
        << "udSecond1_Up" << d0 << dd0 << 0 << "" << "05:00:00" << 0
        << "stSecond1" << "00";
    QTest::newRow("day down below zero") << "udDay_Down" << d0 << dd0 << 0
                                         << "" << "" << -1 << "stDay" << "-1";
    // At the qint32 maximum an up step leaves dDay unchanged, and at the minimum a down step does
    // the same, so the offset never wraps around.
    QTest::newRow("day up at the top") << "udDay_Up" << d0 << dd0 << maxInt
                                       << "" << "" << maxInt << "stDay" << QString::number(maxInt);
    QTest::newRow("day down at the bottom")
        << "udDay_Down" << d0 << dd0 << minInt << "" << "" << minInt << "stDay"
        << QString::number(minInt);
  }
  void arrows() {
    QFETCH(QString, handler);
    QFETCH(Date, d);
    QFETCH(Date, dd);
    QFETCH(int, offset);
    QFETCH(QString, expectD);
    QFETCH(QString, expectDd);
    QFETCH(int, expectOffset);
    QFETCH(QString, field);
    QFETCH(QString, text);
    winMain* w = Opened();
    w->d = d;
    w->dd = dd;
    w->dDay = offset;
    QVERIFY(Handlers().contains(handler));
    (w->*Handlers().value(handler))();
    QCOMPARE(w->d.SQLDateTime(), expectD.isEmpty() ? d.SQLDateTime() : expectD);
    // mid(11) drops the "yyyy-mm-dd " prefix of SQLDateTime and keeps only the time. The next line
    // checks that the date part of dd never moves.
    QCOMPARE(w->dd.SQLDateTime().mid(11), expectDd.isEmpty() ? dd.SQLDateTime().mid(11) : expectDd);
    QCOMPARE(Ymd(w->dd), Ymd(dd));
    QCOMPARE(w->dDay, expectOffset);
    // The field is found by its object name, which must match the member's name.
    QCOMPARE(w->findChild<QLineEdit*>(field)->text(), text);
  }

  // The arrow controls themselves: a click on the upper or lower half reaches the handler.
  void arrowControlsAndSign() {
    winMain* w = Opened();
    // Time mode 1 is the mode under which the offset fields ending in 1 are used, the same choice
    // typing makes.
    w->rbtnTimeMode(1)->setChecked(true);
    QCOMPARE(w->stPosNeg1->text(), QString("+"));
    // Up turns the sign from + to -, and down turns it back again.
    w->udPosNeg1->ClickUp();
    QCOMPARE(w->ddSign, -1);
    QCOMPARE(w->stPosNeg1->text(), QString("-"));
    w->udPosNeg1->ClickDown();
    QCOMPARE(w->ddSign, 1);
    QCOMPARE(w->stPosNeg1->text(), QString("+"));
    w->rbtnDateMode(1)->setChecked(true);
    // The two halves of an arrow control are children named "up" and "down", so real mouse clicks
    // can be sent to each of them.
    auto* up = w->udMonth->findChild<QWidget*>("up");
    auto* down = w->udMonth->findChild<QWidget*>("down");
    QVERIFY(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    // Two ups and one down, each a step of one, end at 1.
    QCOMPARE(w->dMonth, 1);
    QCOMPARE(w->stMonth->text(), QString("1"));
    // Disabled arrows do nothing.
    w->rbtnDateMode(2)->setChecked(true);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(w->dMonth, 1);
  }

  // Typing into the fields: offsets follow every change, times every key release, Return and
  // Enter show the stored value again; a time out of range never reaches the date.
  void typing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");       // typed one by one into the emptied field
    QTest::addColumn<QString>("whileTyping"); // the field's text before Return
    QTest::addColumn<QString>("afterReturn");
    QTest::addColumn<QString>("property");   // "dMonth", "dDay", "d.hour", "dd.second" ...
    QTest::addColumn<int>("value");
    // A minus sign is taken as the first key, so negative offsets can be typed.
    QTest::newRow("negative month") << "stMonth" << "-12" << "-12" << "-12" << "dMonth" << -12;
    // Leading zeros stay in the field while typing, and Return then shows the stored 7.
    QTest::newRow("leading zeros") << "stDay" << "007" << "007" << "7" << "dDay" << 7;
    // A lone minus counts as 0, and Return replaces it with "0".
    QTest::newRow("lone minus") << "stYear" << "-" << "-" << "0" << "dYear" << 0;
    QTest::newRow("offset second") << "stSecond1" << "5" << "5" << "05" << "dd.second" << 5;
    QTest::newRow("hour") << "stHour" << "7" << "7" << "07" << "d.hour" << 7;
    // After "2", the key "5" would make 25, an invalid hour, so it is not taken: the field keeps
    // "2" and the hour becomes 2.
    QTest::newRow("hour limit") << "stHour" << "25" << "2" << "02" << "d.hour" << 2;
    QTest::newRow("minute limit") << "stMinute1" << "61" << "6" << "06" << "dd.minute" << 6;
  }
  void typing() {
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, whileTyping);
    QFETCH(QString, afterReturn);
    QFETCH(QString, property);
    QFETCH(int, value);
    winMain* w = Opened();
    w->rbtnDateMode(1)->setChecked(true);
    // Field names ending in '1' are offset time fields, enabled by time mode 1; the others need
    // mode 0.
    w->rbtnTimeMode(field.endsWith('1') ? 1 : 0)->setChecked(true);
    w->d = Date::FromFields(2020, 6, 15, 12, 30, 45);
    w->dd = Date::FromFields(2020, 6, 15, 1, 2, 3);
    auto* f = w->findChild<NumberField*>(field);
    QVERIFY(f && f->isEnabled());
    // The field is emptied first so the typed keys make up its whole text.
    f->clear();
    // Maps the row's property name to the value it names. The -999 for an unknown name makes the
    // compare fail.
    auto read = [&]() -> int {
      if (property == "dMonth") return w->dMonth;
      if (property == "dDay") return w->dDay;
      if (property == "dYear") return w->dYear;
      if (property == "d.hour") return w->d.Hour();
      if (property == "dd.second") return w->dd.Second();
      if (property == "dd.minute") return w->dd.Minute();
      return -999;
    };
    QTest::keyClicks(f, keys);
    QCOMPARE(f->text(), whileTyping);
    QCOMPARE(read(), value);
    // Return shows the stored value in the field's own form: two digits for times, a plain integer
    // for offsets.
    QTest::keyClick(f, Qt::Key_Return);
    QCOMPARE(f->text(), afterReturn);
    QCOMPARE(read(), value);
    // The rest of the date and time never moves.
    QCOMPARE(Ymd(w->d), QString("2020-06-15"));
  }

  // A time component that arrives out of range by any path (here a text set from code) is
  // refused: the stored value stays and leaving the field shows it again.
  void outOfRangeTimeIsRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("hour 24") << "stHour" << "24";
    QTest::newRow("minute 60") << "stMinute" << "60";
    QTest::newRow("second 99") << "stSecond" << "99";
    QTest::newRow("offset hour 99") << "stHour1" << "99";
    // A value too large for 32 bits.
    QTest::newRow("offset minute huge") << "stMinute1" << "99999999999";
    QTest::newRow("offset second negative") << "stSecond1" << "-1";
  }
  void outOfRangeTimeIsRefused() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    winMain* w = Opened();
    // d sits at 23:59:58, so any hour, minute or second that got through would change its text.
    w->d = Date::FromFields(2020, 12, 31, 23, 59, 58);
    w->dd = Date::FromFields(2020, 12, 31, 1, 2, 3);
    const QString d0 = w->d.SQLDateTime(), dd0 = w->dd.SQLDateTime();
    auto* f = w->findChild<NumberField*>(field);
    // setText bypasses the key handling that limits typed input.
    f->setText(text);
    // KeyUp is emitted with the Return text by hand, the same path a key release takes, so the
    // handler sees the out-of-range text.
    emit f->KeyUp(QString(KeyText::Return));
    QCOMPARE(w->d.SQLDateTime(), d0);
    QCOMPARE(w->dd.SQLDateTime(), dd0);
    // Only the length of the shown text is checked, and the stored two-digit time form meets it.
    QCOMPARE(f->text().size(), 2);
  }

  // The enable rules over the choices that decide them.
  void enableRules_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("ticked");   // letters: c m d t f o a (creation, modification,
                                           // date, time, files, folders, aliases)
    QTest::addColumn<DateTimeMode>("dateMode");
    QTest::addColumn<DateTimeMode>("timeMode");
    QTest::addColumn<QString>("enabled");  // letters: G go, H hidden/contents, R date radios,
                                           // A stDate/btnDate, O date offsets, T time radios,
                                           // S absolute time, N offset time
    using enum DateTimeMode;
    // With no rows Go stays disabled even though every other choice is set. The next row adds one
    // row and Go becomes enabled.
    QTest::newRow("empty list") << 0 << "cmdtfoa" << CurrentSystem << CurrentSystem << "HRT";
    QTest::newRow("rows, current system") << 1 << "cmdtfoa" << CurrentSystem << CurrentSystem << "GHRT";
    // With neither creation nor modification date ticked Go is disabled, yet the date and time
    // entry stays enabled.
    QTest::newRow("no date kind") << 3 << "dtfoa" << Absolute << Absolute << "HRAT S";
    // With neither date nor time ticked, only the hidden and contents boxes stay enabled.
    QTest::newRow("neither date nor time") << 3 << "cmfoa" << Absolute << Offset << "H";
    QTest::newRow("only creation, date offset") << 3 << "cdfoa" << Offset << CurrentSystem << "GHRO";
    QTest::newRow("only time, offset") << 3 << "mtf" << Absolute << Offset << "GHTN";
    QTest::newRow("aliases only, absolute") << 2 << "cmdta" << Absolute << Absolute << "GHRATS";
    // With no item kind ticked, Go and the hidden and contents boxes are disabled, yet the date
    // and time entry stays enabled.
    QTest::newRow("no item kind") << 2 << "cmdt" << Offset << Absolute << "RO TS";
  }
  void enableRules() {
    QFETCH(int, rows);
    QFETCH(QString, ticked);
    QFETCH(DateTimeMode, dateMode);
    QFETCH(DateTimeMode, timeMode);
    QFETCH(QString, enabled);
    TempTree tree;
    // The file only gives the rows something to point at; the same item is added rows times.
    const QString file = tree.File("a.txt", "x");
    winMain* w = Opened();
    for (int i = 0; i < rows; ++i)
      w->fileModel()->AddItem(FolderItem(file), 0);
    w->chkCreationDate->setChecked(ticked.contains('c'));
    w->chkModificationDate->setChecked(ticked.contains('m'));
    w->chkDate->setChecked(ticked.contains('d'));
    w->ChkTime->setChecked(ticked.contains('t'));
    w->chkFiles->setChecked(ticked.contains('f'));
    w->chkFolders->setChecked(ticked.contains('o'));
    w->chkAliases->setChecked(ticked.contains('a'));
    w->rbtnDateMode(dateMode)->setChecked(true);
    w->rbtnTimeMode(timeMode)->setChecked(true);
    if (rows > 0)
      w->UpdateGUI();   // the row count changed behind the rules' back
    QCOMPARE(w->pbGo->isEnabled(), enabled.contains('G'));
    QCOMPARE(w->chkHidden->isEnabled(), enabled.contains('H'));
    QCOMPARE(w->chkContents->isEnabled(), enabled.contains('H'));
    // Checks all three radios of each mode group.
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(w->rbtnDateMode(i)->isEnabled(), enabled.contains('R'));
      QCOMPARE(w->rbtnTimeMode(i)->isEnabled(), enabled.contains('T'));
    }
    QCOMPARE(w->stDate->isEnabled(), enabled.contains('A'));
    QCOMPARE(w->btnDate->isEnabled(), enabled.contains('A'));
    for (QWidget* c : {(QWidget*)w->stDay, (QWidget*)w->udDay, (QWidget*)w->lDay,
                       (QWidget*)w->stMonth, (QWidget*)w->udMonth, (QWidget*)w->lMonth,
                       (QWidget*)w->stYear, (QWidget*)w->udYear, (QWidget*)w->lYear})
      QCOMPARE(c->isEnabled(), enabled.contains('O'));
    for (QWidget* c : {(QWidget*)w->stHour, (QWidget*)w->stMinute, (QWidget*)w->stSecond,
                       (QWidget*)w->udHour, (QWidget*)w->udMinute, (QWidget*)w->udSecond})
      QCOMPARE(c->isEnabled(), enabled.contains('S'));
    for (QWidget* c : {(QWidget*)w->stHour1, (QWidget*)w->stMinute1, (QWidget*)w->stSecond1,
                       (QWidget*)w->udHour1, (QWidget*)w->udMinute1, (QWidget*)w->udSecond1,
                       (QWidget*)w->stPosNeg1, (QWidget*)w->udPosNeg1})
      QCOMPARE(c->isEnabled(), enabled.contains('N'));
    // Values survive being disabled.
    QCOMPARE(w->rbtnDateMode(dateMode)->isChecked(), true);
    // Every row expects chkHidden to be checked, so it is checked at open and disabling it does
    // not clear it.
    QCOMPARE(w->chkHidden->isChecked(), true);
  }

  // A drop on "New date:" takes the dropped file's (or dragged row's) modification date.
  void dropOnNewDate_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectFrom");   // "a", "b" or "" (nothing changes)
    QTest::newRow("file") << "file" << "a";
    // b is listed before a and its date is taken, so only the first URL counts.
    QTest::newRow("two files: the first") << "two" << "b";
    QTest::newRow("folder") << "folder" << "f";
    QTest::newRow("file over a time field") << "over field" << "a";
    QTest::newRow("list row") << "row" << "b";
    // Row 2 is past the two rows, which sit at indices 0 and 1.
    QTest::newRow("row past the end") << "badrow" << "";
    // A row number sent as plain text, without the row MIME type, is not taken.
    QTest::newRow("row as plain text") << "text" << "";
    // Row data that is not a bare number is refused.
    QTest::newRow("row number garbage") << "garbage" << "";
    QTest::newRow("file gone") << "gone" << "";
    QTest::newRow("group disabled") << "disabled" << "";
  }
  void dropOnNewDate() {
    QFETCH(QString, kind);
    QFETCH(QString, expectFrom);
    TempTree tree;
    const QString a = tree.File("a.txt", "a");
    const QString b = tree.File("b.txt", "b");
    const QString f = tree.Folder("f");
    QVERIFY(tree.SetModified("a.txt", 946684800 + 3600));      // 2000-01-01
    QVERIFY(tree.SetModified("b.txt", 1234567890));            // 2009-02-13
    QVERIFY(tree.SetModified("f", 1000000000));                // 2001-09-09
    // Maps each row's expectFrom letter to the Unix time set on that item, so the expected date
    // can be built from it.
    const QMap<QString, qint64> stamps{{"a", 946684800 + 3600}, {"b", 1234567890}, {"f", 1000000000}};

    winMain* w = Opened();
    w->fileModel()->AddItem(FolderItem(a), 0);
    w->fileModel()->AddItem(FolderItem(b), 0);
    // chkDate is cleared and time mode 1 is chosen first, so a taken drop shows itself by ticking
    // chkDate and switching both modes to 0.
    w->chkDate->setChecked(false);
    w->rbtnTimeMode(1)->setChecked(true);
    const Date before = Date::FromFields(2015, 5, 5, 5, 5, 5);
    w->d = before;

    // owner frees the MIME data at the end of the test; the events only borrow it.
    auto* data = new QMimeData;
    std::unique_ptr<QMimeData> owner(data);
    if (kind == "file")
      data->setUrls({QUrl::fromLocalFile(a)});
    else if (kind == "two")
      data->setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    else if (kind == "folder")
      data->setUrls({QUrl::fromLocalFile(f)});
    else if (kind == "row")
      data->setData(FileListModel::RowMimeType, "1");
    else if (kind == "badrow")
      data->setData(FileListModel::RowMimeType, "2");
    else if (kind == "text")
      data->setText("1");
    else if (kind == "garbage")
      data->setData(FileListModel::RowMimeType, "1; rm");
    else if (kind == "gone")
      data->setUrls({QUrl::fromLocalFile(tree.Path("missing.txt"))});
    else if (kind == "disabled") {
      data->setUrls({QUrl::fromLocalFile(a)});
      w->GroupNewDate->setEnabled(false);
    }
    QWidget* target = w->GroupNewDate;
    if (kind == "over field") {
      // File managers send the path as text too; the field must leave the file to the group.
      data->setUrls({QUrl::fromLocalFile(a)});
      data->setText(a);
      target = w->stHour1;
      QVERIFY(target->isEnabled());
    }
    // The return value is not checked; the window's state afterwards decides each row.
    Drop(target, data);

    // For a refused drop, d, chkDate and the time mode are all unchanged.
    if (expectFrom.isEmpty()) {
      QCOMPARE(w->d, before);
      QVERIFY(!w->chkDate->isChecked());
      QVERIFY(w->rbtnTimeMode(1)->isChecked());
      return;
    }
    // The expected date is built from the stamp set on the dropped item, and the compare covers
    // the full date and time.
    const Date expected = Date::FromUnixTime(stamps[expectFrom]);
    QCOMPARE(w->d.SQLDateTime(), expected.SQLDateTime());
    QVERIFY(w->chkDate->isChecked());
    QVERIFY(w->ChkTime->isChecked());
    QVERIFY(w->rbtnDateMode(0)->isChecked());
    QVERIFY(w->rbtnTimeMode(0)->isChecked());
    QCOMPARE(w->stDate->text(), expected.ShortDate());
    QCOMPARE(w->stHour->text().toInt(), expected.Hour());
    QCOMPARE(w->stSecond->text().toInt(), expected.Second());
    // The enable rules followed the changes made by the drop.
    QVERIFY(w->stDate->isEnabled());
    QVERIFY(w->stHour->isEnabled());
    QVERIFY(!w->stHour1->isEnabled());
  }

  // In a locale whose short date has its own digits or literal text, Go with the absolute date
  // takes what the field shows: the date shown at open and a day picked on the sheet.
  void goTakesTheShownDate_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("bg_BG, literal text") << "bg_BG";
    QTest::newRow("fa_IR, Persian digits") << "fa_IR";
    QTest::newRow("ar_EG, Arabic digits") << "ar_EG";
  }
  void goTakesTheShownDate() {
    QFETCH(QString, locale);
    // The locale is set before Opened, so the window shows its date in that locale from the start.
    QLocale::setDefault(QLocale(locale));
    TempTree tree;
    const QString file = tree.File("a.txt", "a");
    winMain* w = Opened();
    w->fileModel()->AddItem(FolderItem(file), 0);
    w->chkCreationDate->setChecked(false);
    w->chkModificationDate->setChecked(true);
    w->chkDate->setChecked(true);
    w->ChkTime->setChecked(false);
    w->rbtnDateMode(0)->setChecked(true);
    const QString shown = w->stDate->text();
    // The shown date must hold at least one character outside ASCII, so the row really uses local
    // digits or literal text.
    QVERIFY2(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() > 127; }),
             qPrintable(shown));

    Seams::Script script;
    Seams::ScriptGuard guard(script);
    // go clicks Go, waits up to 20 seconds for the worker to stop, and fails on any box titled
    // Error. qWaitFor keeps processing events while it waits.
    auto go = [&] {
      script.msgBoxes.clear();
      QTest::mouseClick(w->pbGo, Qt::LeftButton);
      QVERIFY(QTest::qWaitFor([w] { return !w->threadChangeDate.IsRunning(); }, 20000));
      for (const auto& box : script.msgBoxes) QVERIFY2(box.title != "Error", qPrintable(box.text));
    };
    go();
    // Go leaves the field's text as it was shown.
    QCOMPARE(w->stDate->text(), shown);
    // The file's modification day equals d's day, so Go read the shown text back to the same day.
    QCOMPARE(Ymd(FolderItem(file).ModificationDate()), Ymd(w->d));

    w->btnDate->Push();
    auto* sheet = w->findChild<WinSetDate*>();
    QVERIFY(sheet);
    // A leap day is picked in the sheet's calendar, and its DateSelected handler is called
    // directly, as a click would.
    sheet->iCalMiniCalendar1()->SelectedDate = Date::FromFields(2024, 2, 29);
    sheet->iCalMiniCalendar1_DateSelected(sheet->iCalMiniCalendar1());
    // The sheet wrote the picked day into stDate in the locale's form.
    QVERIFY(w->stDate->text() != shown);
    go();
    // The second run used the day picked on the sheet.
    QCOMPARE(Ymd(FolderItem(file).ModificationDate()), QString("2024-02-29"));
  }

  // "Go" starts a run through the run start (which checks a typed absolute date first);
  // "Cancel" only asks the running worker to stop.
  void goButton() {
    TempTree tree;
    const QString file = tree.File("a.txt", "a");
    winMain* w = Opened();
    w->fileModel()->AddItem(FolderItem(file), 0);
    w->rbtnDateMode(0)->setChecked(true);
    // "someday" is not a date: Go must refuse it with one Error box and must not start the worker.
    w->stDate->setText("someday");
    QVERIFY(w->pbGo->isEnabled());
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    QTest::mouseClick(w->pbGo, Qt::LeftButton);
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].title, QString("Error"));
    QVERIFY(!w->threadChangeDate.IsRunning());

    // With the button text set to "Cancel", the same click only sets Cancel and raises no new box.
    w->pbGo->setText("Cancel");
    w->Cancel = false;
    QTest::mouseClick(w->pbGo, Qt::LeftButton);
    QVERIFY(w->Cancel);
    QCOMPARE(script.msgBoxes.size(), 1);
    QVERIFY(!w->threadChangeDate.IsRunning());
  }
};

int main(int argc, char** argv) {
  // App is constructed before the test object, so the application exists for every widget; qExec
  // then runs each private slot in order.
  App app(argc, argv);
  TestMainWindowEntry t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow_entry.moc"
