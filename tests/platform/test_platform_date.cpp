// Date: fields, carries, exact calendar days, saturation, short-date text and parsing, and the
// conversion to and from file-system time. Registered once per time zone.
#include "platform/Clock.h"
#include "platform/Date.h"
#include "support/RepeatedHour.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>
#include <climits>
#include <cmath>
#include <limits>

// Each slot reads the local zone through Date, so one build runs under every zone it is registered
// with; the rows that hang on a particular zone check zone() and skip themselves otherwise.
class TestDate : public QObject {
  Q_OBJECT
private:
  // Turns "yyyy-mm-dd hh:mm:ss" into a Date through FromFields; a text with only the date leaves
  // hour, minute and second at zero, as the 10-character rows of shortDate rely on.
  static Date at(const char* sql) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    sscanf(sql, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    return Date::FromFields(y, mo, d, h, mi, s);
  }
  // The TZ variable the run was started with, compared by dstChanges with each row's zone name.
  static QString zone() { return qEnvironmentVariable("TZ"); }

private slots:
  // Totals count seconds from 1904-01-01 00:00:00 in wall-clock time, and the weekday column
  // numbers Sunday as 1. Example: 96 years to 2000 hold 24 leap days, so 35064 days, plus 31 + 28
  // for January and February, give 35123 days, times 86400 is 3034627200, and noon adds 43200,
  // giving 3034670400; that Tuesday is 3, and the Friday epoch is 6.
  void fields_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("dayOfWeek");
    QTest::newRow("epoch") << "1904-01-01 00:00:00" << qint64(0) << 6;
    QTest::newRow("second before epoch") << "1903-12-31 23:59:59" << qint64(-1) << 5;
    QTest::newRow("leap day") << "2000-02-29 12:00:00" << qint64(3034670400) << 3;
    QTest::newRow("build moment") << "2010-12-22 17:41:26" << qint64(3375884486) << 4;
    // The first and last rows are the two ends of the range that the saturation rows below clamp
    // to.
    QTest::newRow("first year") << "0001-01-01 00:00:00" << qint64(-60052752000) << 2;
    QTest::newRow("last second") << "9999-12-31 23:59:59" << qint64(255485145599) << 6;
  }
  void fields() {
    QFETCH(QString, sql);
    QFETCH(qint64, total);
    QFETCH(int, dayOfWeek);
    const Date d = at(sql.toLatin1().constData());
    QCOMPARE(d.TotalSecondsExact(), total);
    // The double must equal the integer exactly; every total here lies far below 2^53, so no
    // rounding can hide a mismatch.
    QCOMPARE(d.TotalSeconds(), double(total));
    QCOMPARE(d.SQLDateTime(), sql);
    QCOMPARE(d.SQLDate(), sql.left(10));
    QCOMPARE(d.DayOfWeek(), dayOfWeek);
    // Building from the total must give back the same fields, so fields and total convert both
    // ways without loss.
    QCOMPARE(Date::FromTotalSeconds(total).SQLDateTime(), sql);
    // Adding a day keeps the wall-clock time whatever the zone does that night.
    if (total < 255485145599 - 86400)
      QCOMPARE(Date::FromTotalSeconds(total + 86400).SQLDateTime().mid(10), sql.mid(10));
  }

  // Each row sets one field to a value outside its usual range and expects the excess to carry
  // into the larger fields, or the result to clamp at the ends of the range.
  void carry_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<char>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    // 14 months from May 2020 is two months past December 2020, so February 2021, with day and
    // time kept.
    QTest::newRow("month 14") << "2020-05-15 08:00:00" << 'M' << 14 << "2021-02-15 08:00:00";
    QTest::newRow("month 0") << "2020-05-15 08:00:00" << 'M' << 0 << "2019-12-15 08:00:00";
    QTest::newRow("month -1") << "2020-05-15 08:00:00" << 'M' << -1 << "2019-11-15 08:00:00";
    // February 2021 has 28 days, so day 31 becomes 31 - 28 = 3 of March.
    QTest::newRow("31 Jan to Feb") << "2021-01-31 08:00:00" << 'M' << 2 << "2021-03-03 08:00:00";
    // Day 0 is the day before the 1st, here the leap day of 2020; day 366 of January in a leap
    // year is 366 - 335 = 31 of December.
    QTest::newRow("day 0") << "2020-03-10 08:00:00" << 'd' << 0 << "2020-02-29 08:00:00";
    QTest::newRow("day 366") << "2020-01-10 08:00:00" << 'd' << 366 << "2020-12-31 08:00:00";
    // Hour 24 is midnight of the next day, and here that crosses into the next year.
    QTest::newRow("hour 24") << "2020-12-31 10:00:00" << 'h' << 24 << "2021-01-01 00:00:00";
    QTest::newRow("minute -1") << "2020-01-01 00:30:00" << 'm' << -1 << "2019-12-31 23:59:00";
    QTest::newRow("second 75") << "2020-12-31 10:00:00" << 's' << 75 << "2020-12-31 10:01:15";
    // Out-of-range years clamp to the first or last second of the range, not just the year, so the
    // time of day is lost as well.
    QTest::newRow("year 0 saturates") << "2020-06-01 10:00:00" << 'y' << 0 << "0001-01-01 00:00:00";
    QTest::newRow("year 10000 saturates") << "2020-06-01 10:00:00" << 'y' << 10000 << "9999-12-31 23:59:59";
    QTest::newRow("year INT_MAX") << "2020-06-01 10:00:00" << 'y' << INT_MAX << "9999-12-31 23:59:59";
    QTest::newRow("month INT_MIN") << "2020-06-01 10:00:00" << 'M' << INT_MIN << "0001-01-01 00:00:00";
    QTest::newRow("day INT_MAX") << "2020-06-01 10:00:00" << 'd' << INT_MAX << "9999-12-31 23:59:59";
    // INT_MIN seconds is only about 68 years, which stays inside the range, so this row carries
    // normally instead of saturating.
    QTest::newRow("second INT_MIN") << "2020-06-01 10:00:00" << 's' << INT_MIN << "1952-05-14 06:45:52";
    QTest::newRow("hour INT_MAX") << "2020-06-01 10:00:00" << 'h' << INT_MAX << "9999-12-31 23:59:59";
  }
  void carry() {
    QFETCH(QString, start);
    QFETCH(char, field);
    QFETCH(int, value);
    QFETCH(QString, expected);
    Date d = at(start.toLatin1().constData());
    // 'M' is month and 'm' is minute; only the case tells them apart.
    switch (field) {
      case 'y': d.SetYear(value); break;
      case 'M': d.SetMonth(value); break;
      case 'd': d.SetDay(value); break;
      case 'h': d.SetHour(value); break;
      case 'm': d.SetMinute(value); break;
      case 's': d.SetSecond(value); break;
    }
    QCOMPARE(d.SQLDateTime(), expected);
  }

  // Setting year, month and day one after another, or all at once, lands on exactly that day.
  void exactDay_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::newRow("31 Jan to 15 Feb") << "2020-01-31 13:14:15" << 2021 << 2 << 15;
    QTest::newRow("leap day to non-leap year") << "2020-02-29 13:14:15" << 2021 << 2 << 28;
    QTest::newRow("31 Mar to leap day") << "2021-03-31 13:14:15" << 2020 << 2 << 29;
    QTest::newRow("31 Jan to 30 Apr") << "2020-01-31 13:14:15" << 2020 << 4 << 30;
    QTest::newRow("31 Dec to 31 Jan") << "2020-12-31 13:14:15" << 1904 << 1 << 31;
  }
  // The carry row "31 Jan to Feb" shows SetMonth alone moving 31 January into March, yet here
  // SetMonth followed by SetDay must land in February: the day set last decides, and setting the
  // fields one by one has to agree with SetYMD.
  void exactDay() {
    QFETCH(QString, start);
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    const QString want = QString::asprintf("%04d-%02d-%02d 13:14:15", y, m, d);
    Date seq = at(start.toLatin1().constData());
    seq.SetYear(y);
    seq.SetMonth(m);
    seq.SetDay(d);
    QCOMPARE(seq.SQLDateTime(), want);
    Date all = at(start.toLatin1().constData());
    all.SetYMD(y, m, d);
    QCOMPARE(all.SQLDateTime(), want);
    // Equality is compared too, not only the text, so two dates built in different ways must
    // compare equal.
    QCOMPARE(all, seq);
  }

  // SetTotalSeconds takes a double: NaN becomes 0, infinities and huge values clamp to the ends of
  // the range, and fractions round down, not toward zero, so -0.5 becomes -1.
  void totalSecondsSaturates_data() {
    QTest::addColumn<double>("in");
    QTest::addColumn<qint64>("out");
    QTest::newRow("nan") << std::nan("") << qint64(0);
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << qint64(255485145599);
    QTest::newRow("-huge") << -1e300 << qint64(-60052752000);
    QTest::newRow("fraction") << 1.75 << qint64(1);
    QTest::newRow("negative fraction") << -0.5 << qint64(-1);
  }
  void totalSecondsSaturates() {
    QFETCH(double, in);
    QFETCH(qint64, out);
    Date d = Date::FromTotalSeconds(5);
    d.SetTotalSeconds(in);
    QCOMPARE(d.TotalSecondsExact(), out);
    // These two lines do not depend on the row; they check that FromTotalSeconds clamps the
    // extreme qint64 values as well.
    QCOMPARE(Date::FromTotalSeconds(std::numeric_limits<qint64>::max()).SQLDateTime(), QString("9999-12-31 23:59:59"));
    QCOMPARE(Date::FromTotalSeconds(std::numeric_limits<qint64>::min()).SQLDateTime(), QString("0001-01-01 00:00:00"));
  }

  // A default-constructed Date takes the clock's value when it is built: the source is reset
  // before the compare, and the date still holds the injected moment, the "build moment" row of
  // fields.
  void newDateReadsClockSeam() {
    Clock::SetNowSource([] { return qint64(3375884486); });
    const Date d;
    Clock::SetNowSource({});
    QCOMPARE(d.SQLDateTime(), QString("2010-12-22 17:41:26"));
  }

  // The repeated autumn hour of the zone: a date made from an instant names that instant while
  // its fields are unchanged; after field arithmetic it keeps its offset where the wall-clock
  // time still allows it, else takes the earlier instant. Instants are relative to the passes.
  void repeatedHour_data() {
    QTest::addColumn<int>("pass");           // 0 first pass, 1 second pass
    QTest::addColumn<qint64>("readAt");      // the instant read: the pass plus this
    QTest::addColumn<qint64>("wallShift");   // then added to TotalSeconds
    QTest::addColumn<int>("expectPass");
    QTest::addColumn<qint64>("expectAt");
    QTest::newRow("read back, first pass") << 0 << qint64(0) << qint64(0) << 0 << qint64(0);
    QTest::newRow("read back, second pass") << 1 << qint64(0) << qint64(0) << 1 << qint64(0);
    QTest::newRow("a day on into the first pass") << 0 << qint64(-86400) << qint64(86400) << 0 << qint64(0);
    QTest::newRow("a day back into the second pass") << 1 << qint64(86400) << qint64(-86400) << 1 << qint64(0);
    QTest::newRow("an hour on into the first pass") << 0 << qint64(-3600) << qint64(3600) << 0 << qint64(0);
    QTest::newRow("an hour back into the second pass") << 1 << qint64(3600) << qint64(-3600) << 1 << qint64(0);
    QTest::newRow("an hour on out of the first pass") << 0 << qint64(0) << qint64(3600) << 1 << qint64(3600);
    QTest::newRow("an hour back out of the second pass") << 1 << qint64(0) << qint64(-3600) << 0 << qint64(-3600);
    QTest::newRow("an hour on out of the second pass") << 1 << qint64(0) << qint64(3600) << 1 << qint64(3600);
    QTest::newRow("an hour back out of the first pass") << 0 << qint64(0) << qint64(-3600) << 0 << qint64(-3600);
  }
  // FindRepeatedHour gives two Unix instants with the same wall-clock time (checked right below),
  // the instant of the change, and the offsets before and after it.
  void repeatedHour() {
    QFETCH(int, pass);
    QFETCH(qint64, readAt);
    QFETCH(qint64, wallShift);
    QFETCH(int, expectPass);
    QFETCH(qint64, expectAt);
    const RepeatedHour r = FindRepeatedHour();
    if (!r.found) QSKIP("this zone has no repeated hour");
    const qint64 passes[] = {r.first, r.second};
    QCOMPARE(Date::FromUnixTime(r.first).SQLDateTime(), Date::FromUnixTime(r.second).SQLDateTime());

    Date d = Date::FromUnixTime(passes[pass] + readAt);
    // TotalSeconds counts wall-clock seconds, so adding wallShift moves the wall-clock time.
    // Whether the result stays in its pass or moves to the other one is what expectPass checks;
    // for example, one wall-clock hour after the first pass is a time that exists only once, an
    // hour after the second pass.
    d.SetTotalSecondsExact(d.TotalSecondsExact() + wallShift);
    QCOMPARE(d.ToUnixTime(), passes[expectPass] + expectAt);
    // Setting the fields to what they hold is field arithmetic too and moves nothing.
    d.SetHMS(d.Hour(), d.Minute(), d.Second());
    d.SetYMD(d.Year(), d.Month(), d.Day());
    QCOMPARE(d.ToUnixTime(), passes[expectPass] + expectAt);
    // Read back from its own instant, the date must show the same fields, so fields and instant
    // stay consistent after the arithmetic.
    QCOMPARE(Date::FromUnixTime(d.ToUnixTime()).SQLDateTime(), d.SQLDateTime());
  }

  // The offset picks the pass; dates order as the instants they stand for.
  void repeatedHourOffsetAndOrder() {
    // GMTOffset is in hours, while the offsets in r are in seconds, hence the division by 3600.0.
    const RepeatedHour r = FindRepeatedHour();
    if (!r.found) QSKIP("this zone has no repeated hour");
    const Date first = Date::FromUnixTime(r.first), second = Date::FromUnixTime(r.second);
    QCOMPARE(first.GMTOffset(), r.offsetBefore / 3600.0);
    QCOMPARE(second.GMTOffset(), r.offsetAfter / 3600.0);

    // Made from its fields, the wall-clock time means the earlier instant, as always.
    Date typed = Date::FromTotalSeconds(second.TotalSecondsExact());
    QCOMPARE(typed.ToUnixTime(), r.first);
    QCOMPARE(typed.GMTOffset(), r.offsetBefore / 3600.0);
    // SetGMTOffset chooses between the two passes that share the same fields; an offset that
    // applies to neither pass leaves the instant unchanged, as the +5 hours case below shows.
    typed.SetGMTOffset(second.GMTOffset());
    QCOMPARE(typed.ToUnixTime(), r.second);
    QCOMPARE(typed, second);
    typed.SetGMTOffset(first.GMTOffset());
    QCOMPARE(typed.ToUnixTime(), r.first);
    // An offset not in force at that time is passed over.
    typed.SetGMTOffset(first.GMTOffset() + 5);
    QCOMPARE(typed.ToUnixTime(), r.first);

    // Ordering and equality follow the instant: the two passes show the same text yet compare as
    // different and ordered.
    QVERIFY(first < second);
    QVERIFY(first != second);
    QCOMPARE(first.SQLDateTime(), second.SQLDateTime());
    // Late in the first pass and early in the second: the later wall-clock time is the earlier instant.
    const Date lateFirst = Date::FromUnixTime(r.change - 60), earlySecond = Date::FromUnixTime(r.change + 60);
    // Near the change, the wall-clock count runs backwards: a minute before it reads later than a
    // minute after it, so comparisons cannot rely on TotalSecondsExact.
    QVERIFY(lateFirst.TotalSecondsExact() > earlySecond.TotalSecondsExact());
    QVERIFY(lateFirst < earlySecond);
    QVERIFY(earlySecond > lateFirst);

    // The clock read in the second pass.
    Clock::SetNowUnixSource([&r] { return r.second; });
    const Date now;
    Clock::SetNowUnixSource({});
    QCOMPARE(now.ToUnixTime(), r.second);
  }

  // Year 5 is written with four digits so that parsing it back does not treat it as a two-digit
  // year.
  void shortDate_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << "en_US" << "2026-12-14" << "12/14/2026";
    QTest::newRow("de_DE") << "de_DE" << "2026-12-14" << "14.12.2026";
    QTest::newRow("en_US 1904") << "en_US" << "1904-01-01" << "1/1/1904";
    QTest::newRow("de_DE 9999") << "de_DE" << "9999-12-31" << "31.12.9999";
    QTest::newRow("en_US year 5") << "en_US" << "0005-03-04" << "3/4/0005";
  }
  void shortDate() {
    QFETCH(QString, locale);
    QFETCH(QString, sql);
    QFETCH(QString, text);
    const QLocale loc(locale);
    Date d = at(sql.toLatin1().constData());
    // A time is set before formatting to show that the short date drops it and the parse returns
    // midnight.
    d.SetHMS(17, 5, 6);
    QCOMPARE(d.ShortDate(loc), text);
    // Read back, the text gives the same day at midnight: no century is lost.
    const auto back = Date::ParseShortDate(text, loc);
    QVERIFY(back.has_value());
    QCOMPARE(back->SQLDateTime(), sql + " 00:00:00");
  }

  // Rows with an empty expected value must be refused; any other row must parse to that day at
  // midnight.
  void parseShortDate_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // empty: refused
    // Both two-digit years, 26 and 99, land in the 2000s.
    QTest::newRow("two-digit year") << "en_US" << "12/14/26" << "2026-12-14";
    QTest::newRow("two-digit year de") << "de_DE" << "14.12.99" << "2099-12-14";
    QTest::newRow("blanks around") << "en_US" << "  3/4/2021 " << "2021-03-04";
    QTest::newRow("leap day") << "de_DE" << "29.02.2024" << "2024-02-29";
    QTest::newRow("no leap day") << "de_DE" << "29.02.2023" << "";
    QTest::newRow("30 February") << "en_US" << "2/30/2026" << "";
    QTest::newRow("month 13") << "en_US" << "13/1/2026" << "";
    QTest::newRow("month 0") << "en_US" << "0/1/2026" << "";
    QTest::newRow("five-digit year") << "en_US" << "1/2/20201" << "";
    QTest::newRow("two parts") << "en_US" << "1/2" << "";
    QTest::newRow("letters") << "en_US" << "1/2/2020x" << "";
    QTest::newRow("word") << "de_DE" << "heute" << "";
    QTest::newRow("empty") << "en_US" << "" << "";
    QTest::newRow("year 0") << "en_US" << "1/1/0000" << "";
    // The literal suffix from the Bulgarian format is accepted but not required, while a letter
    // the format does not contain makes the text fail.
    QTest::newRow("literal text of the format") << "bg_BG" << "14.12.2026 г." << "2026-12-14";
    QTest::newRow("without the literal text") << "bg_BG" << "14.12.2026" << "2026-12-14";
    QTest::newRow("a letter the format lacks") << "bg_BG" << "14.12.2026 x" << "";
    // Digits of the locale's own script and ASCII digits are both accepted, and Unicode direction
    // marks between the groups are ignored.
    QTest::newRow("Persian digits") << "fa_IR" << "۲۰۲۶/۱۲/۱۴" << "2026-12-14";
    QTest::newRow("ASCII digits where the locale has its own") << "fa_IR" << "2026/12/14" << "2026-12-14";
    QTest::newRow("Arabic digits and direction marks") << "ar_EG" << "١٤‏/١٢‏/٢٠٢٦" << "2026-12-14";
    // The field shows that date as ٢٠٢٦/١٢/١٤: typed as it reads, in either digits.
    QTest::newRow("ASCII digits as an Arabic date reads") << "ar_EG" << "2001/06/15" << "2001-06-15";
    QTest::newRow("Arabic digits as an Arabic date reads") << "ar_EG" << "٢٠٠١/٠٦/١٥" << "2001-06-15";
    // Read in the format's own order this is day 01, month 06 and year 15, so 2015-06-01; the rows
    // above it read year first, the order the field shows.
    QTest::newRow("Arabic date that reads in the format's order") << "ar_EG" << "01/06/15" << "2015-06-01";
    QTest::newRow("no reverse reading left to right") << "en_US" << "2026/12/14" << "";
    // A typo that names no day is no date read the other way round, whatever the locale.
    QTest::newRow("no day read in reverse left to right") << "en_US" << "2026/14/12" << "";
    // Day 31 of April exists in no year, so the text is refused rather than read with its groups
    // reversed.
    QTest::newRow("Arabic impossible day") << "ar_EG" << "31/04/12" << "";
    QTest::newRow("Hebrew impossible day") << "he_IL" << "31.04.05" << "";
    QTest::newRow("Persian impossible day") << "fa_IR" << "26/02/30" << "";
    // Adlam digits lie outside the Basic Multilingual Plane, so each one takes two UTF-16 code
    // units; the text is built from UCS-4 and must still parse by digit, not by code unit.
    QTest::newRow("Adlam digits beyond the BMP") << "ff_Adlm_BF"
        << QString::fromUcs4(U"𞥑𞥔-𞥑𞥒-𞥒𞥐𞥒𞥖") << "2026-12-14";
    // Four groups are one too many, even though the first three alone would form a date.
    QTest::newRow("Devanagari, too many groups") << "mr_IN" << "१४/१२/२०/1" << "";
  }
  void parseShortDate() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto d = Date::ParseShortDate(text, QLocale(locale));
    QCOMPARE(d.has_value(), !expected.isEmpty());
    if (d) QCOMPARE(d->SQLDateTime(), expected + " 00:00:00");
  }

  // Whatever the date field shows, in any locale, reads back as the same day.
  void shortDateEveryLocale() {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards against a locale list that is empty or nearly empty, which would let the loop pass
    // without testing anything.
    QVERIFY(locales.size() > 100);
    const Date today;
    const QList<Date> days{at("2024-02-29 13:14:15"), at("1904-01-01 00:00:00"),
                           at("9999-12-31 23:59:59"), today};
    // Failures are collected as text, so one comparison reports every locale and day that failed,
    // not just the first.
    QStringList refused;
    for (const QLocale& loc : locales) {
      for (const Date& day : days) {
        const QString text = day.ShortDate(loc);
        const auto back = Date::ParseShortDate(text, loc);
        if (!back || back->SQLDate() != day.SQLDate())
          refused << loc.name() + ": " + text + " -> " + (back ? back->SQLDate() : QString("refused"));
      }
    }
    QCOMPARE(refused, QStringList());
  }

  // Ordinary moments agree with Qt's own reading of the local zone.
  void unixTime_data() {
    QTest::addColumn<qint64>("unixSecs");
    QTest::newRow("1970") << qint64(0);
    QTest::newRow("1955") << qint64(-457000000);
    QTest::newRow("2021 summer") << qint64(1625140800);
    QTest::newRow("2021 winter") << qint64(1640995200);
    QTest::newRow("2037") << qint64(2114380800);
  }
  // Each row goes both ways: the fields match what Qt gives for local time, and the instant
  // survives the round trip.
  void unixTime() {
    QFETCH(qint64, unixSecs);
    const Date d = Date::FromUnixTime(unixSecs);
    QCOMPARE(d.SQLDateTime(),
             QDateTime::fromSecsSinceEpoch(unixSecs, Qt::LocalTime).toString("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(d.ToUnixTime(), unixSecs);
  }

  // Every moment of a year, read twice (the second time the zone's answer for that hour may be
  // remembered), shows the fields the C library gives and goes back to the same instant,
  // across the daylight-saving changes too.
  void unixTimeThroughAYear() {
    int wrong = 0;
    QString first;
    // Stepping 1777 seconds samples the span at many different minutes and seconds; the loop stops
    // after ten mismatches and keeps the message for only the first one.
    for (qint64 t = 1704067200; t < 1735689600 && wrong < 10; t += 1777) {
      const time_t tt = time_t(t);
      struct tm tmv {};
      QVERIFY(localtime_r(&tt, &tmv));
      char want[32];
      strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S", &tmv);
      for (int pass = 0; pass < 2; ++pass) {
        const Date d = Date::FromUnixTime(t);
        // tm_gmtoff is in seconds and GMTOffset in hours, so the offset is multiplied by 3600
        // before the compare.
        if (d.SQLDateTime() != QLatin1String(want) || d.ToUnixTime() != t ||
            d.GMTOffset() * 3600 != double(tmv.tm_gmtoff)) {
          if (first.isEmpty()) first = QString("%1: %2, want %3").arg(t).arg(d.SQLDateTime(), want);
          ++wrong;
        }
      }
    }
    QVERIFY2(wrong == 0, qPrintable(first));
  }

  // The ends of the range and the 1904 epoch survive the round trip through Unix time, and the
  // extreme qint64 instants clamp to years 9999 and 1.
  void unixTimeEnds() {
    for (const char* sql : {"0001-01-01 00:00:00", "9999-12-31 23:59:59", "1904-01-01 00:00:00"}) {
      const Date d = at(sql);
      QCOMPARE(Date::FromUnixTime(d.ToUnixTime()).SQLDateTime(), QString(sql));
    }
    QCOMPARE(Date::FromUnixTime(std::numeric_limits<qint64>::max()).Year(), 9999);
    QCOMPARE(Date::FromUnixTime(std::numeric_limits<qint64>::min()).Year(), 1);
  }

  // Each zone's own daylight-saving changes; rows of other zones are skipped.
  void dstChanges_data() {
    QTest::addColumn<QString>("tz");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("shown");   // the wall time the file system keeps
    QTest::addColumn<qint64>("unixSecs");     // -1: not checked
    // In a gap the wall-clock time that does not exist is shown later by the length of the gap: an
    // hour in Prague and New York, half an hour at Lord Howe.
    QTest::newRow("Prague gap") << "Europe/Prague" << "2021-03-28 02:30:00" << "2021-03-28 03:30:00" << qint64(-1);
    // A repeated hour takes the earlier of its two instants, as repeatedHourOffsetAndOrder expects
    // for dates built from their fields.
    QTest::newRow("Prague repeated hour") << "Europe/Prague" << "2021-10-31 02:30:00" << "2021-10-31 02:30:00" << qint64(1635640200);
    QTest::newRow("New York gap") << "America/New_York" << "2021-03-14 02:30:00" << "2021-03-14 03:30:00" << qint64(-1);
    QTest::newRow("New York repeated hour") << "America/New_York" << "2021-11-07 01:30:00" << "2021-11-07 01:30:00" << qint64(1636263000);
    QTest::newRow("Lord Howe half-hour gap") << "Australia/Lord_Howe" << "2021-10-03 02:15:00" << "2021-10-03 02:45:00" << qint64(-1);
    QTest::newRow("UTC no gap") << "UTC" << "2021-03-28 02:30:00" << "2021-03-28 02:30:00" << qint64(1616898600);
  }
  void dstChanges() {
    QFETCH(QString, tz);
    QFETCH(QString, wall);
    QFETCH(QString, shown);
    QFETCH(qint64, unixSecs);
    if (zone() != tz) QSKIP("another time zone");
    // The wall time is made from its fields, turned into an instant, and read back, which shows
    // what the file system would keep for it.
    const qint64 t = at(wall.toLatin1().constData()).ToUnixTime();
    QCOMPARE(Date::FromUnixTime(t).SQLDateTime(), shown);
    if (unixSecs != -1) QCOMPARE(t, unixSecs);
  }
};

// A console test with no widgets; Date and QLocale need only a core application.
QTEST_GUILESS_MAIN(TestDate)
#include "test_platform_date.moc"
