// The splash window: the name fitted to its label, the texts, the progress form's places and
// the progress steps.
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "info/Version.h"
#include "info/WinSplash.h"
#include "platform/WindowBuilder.h"

class TestAppSplash : public QObject {
  Q_OBJECT
private slots:
  // Runs once before any test, so every splash below is built and measured after InstallAppLook
  // has been applied to the application.
  void initTestCase() { InstallAppLook(*qApp); }
  void fitName_data();
  void fitName();
  void layoutAndProgressForm();
  void updateProgress_data();
  void updateProgress();
};

// The rows trace a search that starts at 24 and drops one pixel at a time until the measured width
// is below 289. For example, factor 14.4 measures 345.6, 331.2, 316.8, 302.4 and then 288 at size
// 20, the first width under 289.
void TestAppSplash::fitName_data() {
  // The measured width at each size is size * factor.
  QTest::addColumn<double>("factor");
  QTest::addColumn<int>("size");
  QTest::addColumn<QList<int>>("measured");
  QTest::newRow("fits at 24") << 10.0 << 24 << QList<int>{24};
  // 289 / 24 is exactly the label's width: that does not fit.
  QTest::newRow("equal width does not fit") << 289.0 / 24 << 23 << QList<int>{24, 23};
  QTest::newRow("fits at 20") << 14.4 << 20 << QList<int>{24, 23, 22, 21, 20};
  QList<int> all;
  for (int s = 24; s >= 13; --s) all << s;
  // Every size from 24 down to 13 is measured and all are too wide, so 12 comes back as the floor
  // without a measurement.
  QTest::newRow("never fits: 12 unmeasured") << 100.0 << 12 << all;
}

void TestAppSplash::fitName() {
  QFETCH(double, factor);
  QFETCH(int, size);
  QFETCH(QList<int>, measured);
  QFont start;
  start.setPixelSize(24);
  start.setBold(true);
  QList<int> seen;
  bool bold = true;
  // The callback stands in for text measuring. It records each pixel size offered and whether that
  // font kept the starting bold, so the test checks both the order of tries and that bold survives
  // each resize.
  const int got = WinSplash::FitTextSize("Datovane", 289, start, [&](const QFont& f) {
    seen << f.pixelSize();
    bold = bold && f.bold();
    return f.pixelSize() * factor;
  });
  QVERIFY(bold);
  QCOMPARE(got, size);
  QCOMPARE(seen, measured);
}

void TestAppSplash::layoutAndProgressForm() {
  auto* splash = new WinSplash();
  QPointer<WinSplash> alive(splash);
  QCOMPARE(splash->objectName(), QString("WinSplash"));
  // Before Show the name sits at its built place, y 35. The later checks show Show(true) moving
  // the texts up to 14, 68, 104 and making room for the activity line and bar.
  QCOMPARE(splash->size(), QSize(500, 200));
  QVERIFY(!splash->testAttribute(Qt::WA_QuitOnClose));
  QCOMPARE(splash->StatAppName->text(), QString("Datovane"));
  QCOMPARE(splash->StatAppName->font().pixelSize(), 24);   // the short name fits at 24
  QVERIFY(splash->StatAppName->font().bold());
  QCOMPARE(splash->StatAppVersion->text(),
           "Version " + AboutModule::VersionString(AboutModule::CurrentVersion()));
  QCOMPARE(splash->StatAppVersion->font().pixelSize(), 12);
  QCOMPARE(splash->StatAppNotice->text(), AboutModule::NoticeString());
  QCOMPARE(splash->StatAppNotice->font().pixelSize(), 11);
  // Plain text keeps the name from being read as rich text markup.
  QCOMPARE(splash->StatAppName->textFormat(), Qt::PlainText);
  QCOMPARE(splash->cvSplashIcon->geometry(), QRect(35, 35, 128, 128));
  QCOMPARE(splash->StatAppName->geometry(), QRect(175, 35, 289, 46));

  splash->Show(true);
  QVERIFY(QTest::qWaitForWindowExposed(splash));
  QCOMPARE(splash->StatAppName->y(), 14);
  QCOMPARE(splash->StatAppVersion->y(), 68);
  QCOMPARE(splash->StatAppNotice->y(), 104);
  QCOMPARE(splash->StatActivity->y(), 142);
  QCOMPARE(splash->pProgress->y(), 161);
  // Before the first step only the picture and the three texts are seen.
  QVERIFY(!splash->StatActivity->isVisible());
  QVERIFY(!splash->pProgress->isVisible());
  QVERIFY(splash->StatAppName->isVisible() && splash->StatAppNotice->isVisible());

  // Closing deletes the splash through a deferred delete, so once posted deletions run, the
  // guarded pointer has gone null.
  splash->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(alive.isNull());
}

void TestAppSplash::updateProgress_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("maximum");
  // A negative step puts the bar in its busy form, a range of 0 to 0, where value() reports -1.
  QTest::newRow("negative: indeterminate") << -1 << 0;
  QTest::newRow("zero: empty bar") << 0 << 100;
  QTest::newRow("half") << 50 << 100;
  QTest::newRow("full") << 100 << 100;
}

void TestAppSplash::updateProgress() {
  QFETCH(int, value);
  QFETCH(int, maximum);
  WinSplash splash;
  splash.Show(true);
  splash.UpdateProgress("Reading preferences...", value);
  QCOMPARE(splash.StatActivity->text(), QString("Reading preferences..."));
  QVERIFY(splash.StatActivity->isVisible());
  QVERIFY(splash.pProgress->isVisible());
  QCOMPARE(splash.pProgress->maximum(), maximum);
  QCOMPARE(splash.pProgress->value(), value);
  // The stack object is kept from also being scheduled for deletion on close, which would leave a
  // deferred delete for an object its scope already destroys.
  splash.setAttribute(Qt::WA_DeleteOnClose, false);
}

QTEST_MAIN(TestAppSplash)
#include "test_app_splash.moc"
