// The crash path end to end: a child process throws from an event handler, from a worker, and
// while a run is going on, and from a timer during the start-up's pause before the event loop
// runs; it must show one report, stop the run and quit with a failure code.
#include "app/App.h"
#include "mainwindow/winMain.h"
#include "platform/Exceptions.h"
#include "platform/Seams.h"
#include "platform/Worker.h"
#include "reporting/winErr.h"
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <stdexcept>

// External linkage on purpose: frame names come from the dynamic symbol table.
void DvCrashThrowFromEvent() { throw NilObjectException(QStringLiteral("from an event")); }
__attribute__((noinline)) void DvCrashWorkerStep(int i) {
  if (i == 3) throw OutOfBoundsException(QStringLiteral("from a worker"));
}

namespace {
int gItems = 0;
int gItemsAtCrash = 0;
bool* gCancel = nullptr;
bool gSecondThrown = false;

// Processes events until done() holds, for at most 10 s.
void WaitFor(const std::function<bool()>& done) {
  for (QDeadlineTimer deadline(10000); !done() && !deadline.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Task CountingBody() {
  for (int i = 0;; ++i) {
    DvCrashWorkerStep(i);
    co_await Worker::Yield();
  }
}

// Like a change run: an item is written, then Cancel is polled, then the body yields; after
// the yield the next item is written at once.
Task EndlessRun() {
  for (;;) {
    ++gItems;
    if (*gCancel) co_return;
    co_await Worker::Yield();
  }
}

void Say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

int RunChild(int argc, char** argv, const QByteArray& scenario) {
  App app(argc, argv);
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  Worker worker;
  winErr::SetShowHookForTesting([&](winErr* w) {
    Say("REPORT-BEGIN\n" + w->ErrorReport + "REPORT-END\n");
    if (winMain::existing()) {
      // Every event queued before the report (a slice of the run among them) has had its turn.
      bool delivered = false;
      QMetaObject::invokeMethod(qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
      WaitFor([&] { return delivered; });
      Say(QString("items-after-crash=%1\n").arg(gItems - gItemsAtCrash));
    }
    // Later exceptions while the window is up must not open it again.
    QTimer::singleShot(0, [] {
      gSecondThrown = true;
      throw std::runtime_error("second failure");
    });
    WaitFor([] { return gSecondThrown; });
    w->radioAction(0)->click();
    w->btnOK_Action();
  });

  if (scenario == "startup") {
    // The splash's pauses let timers run, as the real pause does; the exception comes from one.
    // Armed by the first pause itself, so a slow start (a sanitizer build) cannot fire it early.
    script.onPause = [](int ms) {
      Say(QString("pause %1\n").arg(ms));
      static bool armed = false;
      if (!armed) {
        armed = true;
        QTimer::singleShot(0, [] { DvCrashThrowFromEvent(); });
      }
      QTest::qWait(ms);
    };
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
    const int code = app.Run({});
    Say("start-up went on\n");
    return code;
  }
  if (scenario == "event") {
    QTimer::singleShot(10, [] { DvCrashThrowFromEvent(); });
  } else if (scenario == "worker") {
    worker.Run(&CountingBody);
  } else if (scenario == "run") {
    Worker::SetSliceMilliseconds(0);  // a yield after every item
    winMain* m = winMain::instance();
    gCancel = &m->Cancel;
    m->Cancel = false;
    m->threadChangeDate.Run(&EndlessRun);
    // Once the run is under way.
    auto* poll = new QTimer(&app);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll] {
      if (gItems < 3) return;
      poll->stop();
      gItemsAtCrash = gItems;
      DvCrashThrowFromEvent();
    });
    poll->start();
  }
  QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });  // never hang the test
  return app.exec();
}
}  // namespace

class TestAppCrash : public QObject {
  Q_OBJECT
private slots:
  void crash_data();
  void crash();
};

void TestAppCrash::crash_data() {
  QTest::addColumn<QString>("scenario");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("frame");
  QTest::newRow("event handler") << "event" << "NilObjectException" << "Sub DvCrashThrowFromEvent()";
  QTest::newRow("before the event loop") << "startup" << "NilObjectException" << "Sub DvCrashThrowFromEvent()";
  QTest::newRow("worker") << "worker" << "OutOfBoundsException" << "Sub DvCrashWorkerStep( int32 )";
  QTest::newRow("during a run") << "run" << "NilObjectException" << "Sub DvCrashThrowFromEvent()";
}

void TestAppCrash::crash() {
  QFETCH(QString, scenario);
  QFETCH(QString, type);
  QFETCH(QString, frame);
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--crash-child", scenario});
  QVERIFY(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  const QString err = QString::fromUtf8(child.readAllStandardError());
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(child.exitCode() == 1, qPrintable(QString("exit %1\n%2\n%3").arg(child.exitCode()).arg(out, err)));
  QCOMPARE(out.count("REPORT-BEGIN"), 1);
  const QString report = out.section("REPORT-BEGIN\n", 1).section("REPORT-END", 0, 0);
  const QStringList lines = report.split('\n');
  QVERIFY(lines.value(0).startsWith("Date: "));
  QCOMPARE(lines.value(1), "Exception Type: " + type);
  QVERIFY(lines.value(2).startsWith("OS: Linux "));
  QCOMPARE(lines.value(3), QString("App Name: Datovane"));
  QCOMPARE(lines.value(7), QString("Call Stack:"));
  QVERIFY2(lines.mid(8).contains(frame), qPrintable(report));
  QVERIFY2(lines.value(8) == frame, qPrintable(report));  // innermost first
  if (scenario == "run") {
    QVERIFY2(out.contains("items-after-crash=0\n"), qPrintable(out));
  }
  if (scenario == "startup") {
    // Ended during the first pause of the splash: nothing after it ran.
    QVERIFY2(out.startsWith("pause 200\nREPORT-BEGIN\n"), qPrintable(out));
    QVERIFY2(!out.contains("start-up went on") && out.count("pause") == 1, qPrintable(out));
  }
}

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--crash-child") return RunChild(argc, argv, argv[2]);
  QCoreApplication app(argc, argv);
  TestAppCrash test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_crash.moc"
