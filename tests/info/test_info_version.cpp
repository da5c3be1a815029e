// AboutModule's version texts and packed numbers, the notice for the clock's year, BuildDate.
#include "info/Version.h"
#include "platform/Clock.h"

#include <QtTest>
#include <climits>

class TestVersion : public QObject {
  Q_OBJECT
private slots:
  void versionString_data() {
    QTest::addColumn<VersionParts>("parts");
    QTest::addColumn<QString>("text");
    // The fourth part picks the stage: 0 gives " Dev", 1 "a", 2 "b" and 3 nothing, and the fifth
    // part follows the stage mark. Every other stage value prints like a final release.
    QTest::newRow("beta") << VersionParts{1, 2, 3, 2, 4, 17} << "1.2.3b4 (Build 17)";
    QTest::newRow("development") << VersionParts{1, 2, 3, 0, 4, 17} << "1.2.3 Dev4 (Build 17)";
    QTest::newRow("final") << VersionParts{1, 2, 3, 3, 4, 17} << "1.2.3 (Build 17)";
    QTest::newRow("unknown stage 7") << VersionParts{1, 2, 3, 7, 4, 17} << "1.2.3 (Build 17)";
    QTest::newRow("negative stage") << VersionParts{1, 2, 3, -1, 4, 17} << "1.2.3 (Build 17)";
    QTest::newRow("dev 1.0.0") << VersionParts{1, 0, 0, 0, 4, 5} << "1.0.0 Dev4 (Build 5)";
    QTest::newRow("alpha") << VersionParts{1, 0, 0, 1, 4, 5} << "1.0.0a4 (Build 5)";
    QTest::newRow("negative parts") << VersionParts{-1, 0, 0, 2, -4, -5} << "-1.0.0b-4 (Build -5)";
    // Only exactly six parts are a version; fewer or more give "Invalid Version".
    QTest::newRow("five parts") << VersionParts{1, 2, 3, 3, 4} << "Invalid Version";
    QTest::newRow("seven parts") << VersionParts{1, 2, 3, 3, 4, 5, 6} << "Invalid Version";
    QTest::newRow("empty") << VersionParts{} << "Invalid Version";
  }
  void versionString() {
    QFETCH(VersionParts, parts);
    QFETCH(QString, text);
    QCOMPARE(AboutModule::VersionString(parts), text);
  }

  void versionNumber_data() {
    QTest::addColumn<VersionParts>("parts");
    QTest::addColumn<qint64>("number");
    // Each part fills three decimal places, from 1000^5 for the first down to 1 for the build:
    // 1·10^15 + 2·10^12 + 3·10^9 + 3·10^6 + 4·10^3 + 17.
    QTest::newRow("example") << VersionParts{1, 2, 3, 3, 4, 17} << qint64(1002003003004017);
    QTest::newRow("build 1") << VersionParts{0, 0, 0, 0, 0, 1} << qint64(1);
    QTest::newRow("10^15") << VersionParts{1, 0, 0, 0, 0, 0} << qint64(1000000000000000);
    // Parts are not clamped to 999, so 1000 in the second place adds a whole unit to the first.
    QTest::newRow("part of 1000 carries") << VersionParts{1, 1000, 0, 0, 0, 0} << qint64(2000000000000000);
    QTest::newRow("negative subtracts") << VersionParts{1, 0, 0, 0, 0, -1} << qint64(999999999999999);
    // These pin the wrapped 64-bit results of packing six extreme parts.
    QTest::newRow("hostile maxima wrap") << VersionParts(6, INT_MAX) << qint64(-2700117241190785065);
    QTest::newRow("hostile minima wrap") << VersionParts(6, INT_MIN) << qint64(2699116240189784064);
    // A wrong part count packs to 0 rather than failing.
    QTest::newRow("five parts") << VersionParts{1, 2, 3, 3, 4} << qint64(0);
    QTest::newRow("seven parts") << VersionParts{1, 2, 3, 3, 4, 5, 6} << qint64(0);
  }
  void versionNumber() {
    QFETCH(VersionParts, parts);
    QFETCH(qint64, number);
    QCOMPARE(AboutModule::VersionNumber(parts), number);
  }

  void packedNumbersOrderVersions() {
    // The higher part outweighs anything below it while those stay under 1000, so the packed
    // numbers sort like versions.
    QVERIFY(AboutModule::VersionNumber({2, 0, 0, 0, 0, 0}) > AboutModule::VersionNumber({1, 999, 999, 3, 999, 999}));
    QVERIFY(AboutModule::VersionNumber({1, 0, 1, 0, 0, 0}) > AboutModule::VersionNumber({1, 0, 0, 3, 4, 999}));
  }

  void currentVersion() {
    VersionParts v = AboutModule::CurrentVersion();
    QCOMPARE(v.size(), 6);
    QCOMPARE(v[4], 4);
    QStringList parts;
    for (int p : v) parts << QString::number(p);
    QCOMPARE(AboutModule::ShortVersionString(), parts.join('.'));
    // Changing the returned parts must not change what the next call returns.
    v[0] = 99;  // a fresh array each time
    QVERIFY(AboutModule::CurrentVersion()[0] != 99);
    QVERIFY(!AboutModule::VersionString(AboutModule::CurrentVersion()).startsWith("Invalid"));
  }

  void notice_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("first");
    QTest::newRow("2009") << 2009 << "Copyright \u00A9 2009 Fennick Vasslow";
    QTest::newRow("2031") << 2031 << "Copyright \u00A9 2009 - 2031 Fennick Vasslow";
    QTest::newRow("2005") << 2005 << "Copyright \u00A9 2005 Fennick Vasslow";
  }
  void notice() {
    QFETCH(int, year);
    QFETCH(QString, first);
    // The clock stands at the last second of the given year. A later year shows the span from
    // 2009, and an earlier one shows only its own year.
    const qint64 secs = Date::FromFields(year, 12, 31, 23, 59, 59).TotalSecondsExact();
    Clock::SetNowSource([secs] { return secs; });
    const QString notice = AboutModule::NoticeString();
    // The real clock comes back before the compare, so a failing compare cannot leave later tests
    // on the fixed time.
    Clock::SetNowSource({});
    QCOMPARE(notice.split('\n'), QStringList({first, "All rights reserved."}));
  }

  void buildDate() {
    Date a = BuildDate();
    const Date b = BuildDate();
    QCOMPARE(a, b);
    QVERIFY(a.Year() >= 2024 && a <= Date());
    // Changing a returned date leaves the next BuildDate() unchanged.
    a.SetYear(1999);
    QCOMPARE(BuildDate(), b);
    QVERIFY(a != b);
  }
};

// Runs on a core application without a GUI, since these tests use no widgets.
QTEST_GUILESS_MAIN(TestVersion)
#include "test_info_version.moc"
