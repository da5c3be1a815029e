// Cooperative workers: the event loop keeps running during a long body, nested coroutines
// yield, cancelling stops at the next yield, Wait finishes synchronously, and exceptions travel
// up to the awaiting coroutine and, from the top, out to the application's notify().
#include "platform/Worker.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {
// Records exceptions that leave an event handler, as the program's App does.
class NotifyApp : public QCoreApplication {
public:
  using QCoreApplication::QCoreApplication;
  QStringList escaped;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      escaped << QString::fromUtf8(e.what());
      return false;
    }
  }
};

void busyMicroseconds(int us) {
  QElapsedTimer t;
  t.start();
  while (t.nsecsElapsed() < us * 1000LL) {}
}

// One item of a walk: a nested coroutine that yields, as a recursive folder walk does.
Task step(int& count) {
  busyMicroseconds(10);
  ++count;
  co_await Worker::Yield();
}

Task thrower(int afterItems) {
  for (int i = 0; i < afterItems; ++i) co_await Worker::Yield();
  throw std::runtime_error("deep failure");
}

// Bodies take what they touch as parameters: a coroutine's parameters live in its frame, while
// a capturing coroutine lambda's closure would die when Run returns.
Task countTo(int n, int& count) {
  for (int i = 0; i < n; ++i) co_await step(count);
}

Task countUntil(const bool& cancel, int& count) {
  while (true) {
    co_await step(count);
    if (cancel) co_return;
  }
}

Task countWhile(int n, const bool& stop, int& count) {
  for (int i = 0; i < n && !stop; ++i) co_await step(count);
}

Task catchDeep(QString& caught) {
  try {
    co_await thrower(3);
  } catch (const std::exception& e) {
    caught = e.what();
  }
}

void runUntilFinished(Worker& w, int timeoutMs = 30000) {
  QEventLoop loop;
  QObject::connect(&w, &Worker::Finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (w.IsRunning()) loop.exec();
}
}  // namespace

class TestWorker : public QObject {
  Q_OBJECT
private slots:
  // The event loop keeps running all through a long body: a timer beats between its slices,
  // and no beat waits for more than a few slices' work. The items take their time by the clock
  // (10 µs each, about a thousand to a slice), so a busy machine only makes the steps smaller.
  void heartbeatKeepsBeating() {
    constexpr int Items = 100000;
    Worker w;
    int count = 0;
    QList<int> countsAtBeats;
    QTimer heart;
    heart.setInterval(16);
    connect(&heart, &QTimer::timeout, [&] { countsAtBeats << count; });
    w.Run([&] { return countTo(Items, count); });
    QVERIFY(w.IsRunning());
    QCOMPARE(count, 0);  // Run returns before the body starts
    heart.start();
    runUntilFinished(w);
    heart.stop();
    QCOMPARE(count, Items);
    QVERIFY(!w.IsRunning());
    QList<int> steps{0};
    for (int c : countsAtBeats)
      if (c > 0 && c < Items) steps << c;
    const int beatsWhileWorking = int(steps.size()) - 1;
    steps << Items;
    QVERIFY2(beatsWhileWorking > 10, qPrintable(QString::number(beatsWhileWorking)));
    int widest = 0;
    for (qsizetype i = 1; i < steps.size(); ++i) {
      QVERIFY(steps[i] >= steps[i - 1]);  // each beat sees the body further on
      widest = qMax(widest, steps[i] - steps[i - 1]);
    }
    QVERIFY2(widest <= Items / 10, qPrintable(QString("%1 items between two beats").arg(widest)));
  }

  void cancelStopsAtNextYield() {
    Worker w;
    bool cancel = false;
    int count = 0, atCancel = -1;
    w.Run([&] { return countUntil(cancel, count); });
    QTimer::singleShot(50, [&] { cancel = true; atCancel = count; });
    runUntilFinished(w, 10000);
    QVERIFY(!w.IsRunning());
    QVERIFY(atCancel > 0);
    QCOMPARE(count, atCancel);  // cancel came between slices: no further item was started
  }

  void waitFinishesWithoutTheEventLoop() {
    Worker w;
    bool stop = false, finished = false, otherEventRan = false;
    int count = 0;
    connect(&w, &Worker::Finished, [&] { finished = true; });
    w.Run([&] { return countWhile(1000000, stop, count); });
    QTest::qWait(20);
    QVERIFY(w.IsRunning());
    // With the stop flag set, Wait drives the body to its end right here; nothing else runs.
    QMetaObject::invokeMethod(this, [&] { otherEventRan = true; }, Qt::QueuedConnection);
    stop = true;
    const int before = count;
    w.Wait();
    QVERIFY(!w.IsRunning());
    QVERIFY(finished);
    QVERIFY(count <= before + 1);
    QVERIFY(!otherEventRan);
    QTest::qWait(20);  // the slice that was queued before Wait does nothing
    QVERIFY(count <= before + 1);
  }

  void exceptionsPropagate() {
    auto* app = static_cast<NotifyApp*>(QCoreApplication::instance());
    app->escaped.clear();
    // Caught by the awaiting coroutine.
    Worker w;
    QString caught;
    w.Run([&] { return catchDeep(caught); });
    runUntilFinished(w);
    QCOMPARE(caught, QString("deep failure"));
    QVERIFY(app->escaped.isEmpty());

    // Not caught: it leaves the event-loop callback, the worker has ended and said so.
    bool finished = false;
    connect(&w, &Worker::Finished, [&] { finished = true; });
    w.Run([] { return thrower(2); });
    runUntilFinished(w);
    QVERIFY(finished);
    QVERIFY(!w.IsRunning());
    QCOMPARE(app->escaped, QStringList{"deep failure"});

    // And a worker can run again afterwards.
    int count = 0;
    w.Run([&] { return step(count); });
    runUntilFinished(w);
    QCOMPARE(count, 1);
  }

  void runToCompletionOutsideAWorker() {
    int count = 0;
    auto walk = [&]() -> Task {
      for (int i = 0; i < 1000; ++i) co_await step(count);
    };
    Task t = walk();
    t.RunToCompletion();
    QCOMPARE(count, 1000);
    Task bad = thrower(5);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, bad.RunToCompletion());
  }
};

int main(int argc, char** argv) {
  NotifyApp app(argc, argv);
  TestWorker test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_platform_worker.moc"
