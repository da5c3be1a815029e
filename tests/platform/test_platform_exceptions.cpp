// The program's exceptions carry their class name, message and the stack taken where they
// were made.
#include "platform/Exceptions.h"

#include <QtTest>

namespace {
int gCaptures = 0;
QStringList fakeStack() {
  ++gCaptures;
  return {"winMain.Run%%o<winMain>i4", "App.Event_Open%%o<App>"};
}
}  // namespace

class TestExceptions : public QObject {
  Q_OBJECT
private slots:
  void classNameMessageAndStack() {
    RuntimeException::SetStackCapture(nullptr);
    try {
      throw OutOfBoundsException("index 7");
    } catch (const RuntimeException& e) {
      QCOMPARE(e.ClassName(), QString("OutOfBoundsException"));
      QCOMPARE(e.Message(), QString("index 7"));
      QCOMPARE(QString(e.what()), QString("index 7"));
      QVERIFY(e.Stack().isEmpty());
    }
    RuntimeException::SetStackCapture(&fakeStack);
    try {
      throw NilObjectException(QString::fromUtf8("f\xc3\xa9"));
    } catch (const std::exception& e) {
      const auto& rt = dynamic_cast<const RuntimeException&>(e);
      QCOMPARE(rt.ClassName(), QString("NilObjectException"));
      QCOMPARE(rt.Stack(), fakeStack());
      QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("f\xc3\xa9"));
    }
    QCOMPARE(gCaptures, 2);  // once at the throw, once for the comparison above
    RuntimeException::SetStackCapture(nullptr);
  }
};

QTEST_GUILESS_MAIN(TestExceptions)
#include "test_platform_exceptions.moc"
