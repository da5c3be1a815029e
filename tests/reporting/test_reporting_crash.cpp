// The crash report text, the operating-system line and the capture of real call stacks.
#include "info/Version.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Worker.h"
#include "reporting/CrashReport.h"
#include "reporting/StackCapture.h"
#include "reporting/StackCleaner.h"
#include "reporting/SystemModule.h"
#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>
#include <vector>

// External linkage on purpose: frame names come from the dynamic symbol table.
volatile int gDvTestSink = 0;
// Recurses depth times before throwing, so the stack holds depth + 1 frames of this function; with
// 2 the test expects at least two of them.
__attribute__((noinline)) void DvTestThrowNil(int depth) {
  if (depth > 0) {
    DvTestThrowNil(depth - 1);
    gDvTestSink = gDvTestSink + 1;  // keeps the recursion from becoming a jump
    return;
  }
  throw NilObjectException(QStringLiteral("a message that never shows"));
}
// Throws only on the third step (i == 2), so the worker has to be resumed after two yields before
// the exception appears.
__attribute__((noinline)) void DvTestWorkerStep(int i) {
  if (i == 2) throw OutOfBoundsException(QStringLiteral("from a worker"));
}
// Coroutine body for Worker::Run: the loop has no exit, so it ends only through the exception
// thrown by DvTestWorkerStep.
Task DvTestWorkerBody() {
  for (int i = 0;; ++i) {
    DvTestWorkerStep(i);
    co_await Worker::Yield();
  }
}
// Kept out of line so that its frame is on the stack whatever the compiler and level.
[[gnu::noinline]] int DvTestVectorAt(const std::vector<int>& v, qsizetype i) { return v.at(size_t(i)); }

class TestReportingCrash : public QObject {
  Q_OBJECT
private slots:
  // Clears the gestalt override, so a fake set in reportText or systemVersion does not leak into
  // later tests.
  void cleanup() { SystemModule::SetGestaltForTesting({}); }
  void encodeFrame_data();
  void encodeFrame();
  void reportText_data();
  void reportText();
  void systemVersion();
  void programExceptionCarriesItsStack();
  void otherExceptionGetsTypeAndStack();
  void workerExceptionKeepsItsStack();
};

void TestReportingCrash::encodeFrame_data() {
  QTest::addColumn<QString>("demangled");
  QTest::addColumn<QString>("line");
  // Each row is named by its demangled input, so a failing row shows which signature broke.
  auto row = [](const char* d, const char* l) { QTest::newRow(d) << QString(d) << QString(l); };
  row("winMain::Run(int)", "Sub winMain.Run( int32 )");
  row("App::notify(QObject*, QEvent*)", "Sub App.notify( QObject, QEvent )");
  // A const QList<int> reference reads back as "int32()", while the non-const QString reference in
  // SendFeedback becomes "byref string" and pointers become plain names.
  row("AboutModule::VersionNumber(QList<int> const&)", "Sub AboutModule.VersionNumber( int32() )");
  row("SystemModule::SendFeedback(QString const&, QString const&, QString&, HTTPSocket*)",
      "Sub SystemModule.SendFeedback( string, string, byref string, HTTPSocket )");
  // Operators get word names: = becomes operatorAssign, == becomes operatorEq and () becomes
  // operatorCall, and a trailing const is dropped.
  row("Date::operator=(Date const&)", "Sub Date.operatorAssign( Date )");
  row("Date::operator==(Date const&) const", "Sub Date.operatorEq( Date )");
  row("Foo::bar()::{lambda()#1}::operator()() const", "Sub Foo.bar.lambda.operatorCall()");
  // Return type and template arguments are stripped, and long long, unsigned char and bool map to
  // int64, uint8 and boolean.
  row("void Foo::run<int>(int, double, bool, long long, unsigned char)",
      "Sub Foo.run( int32, double, boolean, int64, uint8 )");
  row("std::_Function_handler<void (), Foo::bar()::{lambda()#1}>::_M_invoke(std::_Any_data const&)",
      "Sub std._Function_handler._M_invoke( std._Any_data )");
  // QStringList becomes "string()", a char pointer becomes "string", an int pointer becomes "byref
  // int32", and the anonymous namespace becomes "anonymous".
  row("(anonymous namespace)::helper(QStringList, QColor, char const*, int*)",
      "Sub anonymous.helper( string(), color, string, byref int32 )");
  // A clone suffix in brackets is removed, so the split-off part of a function reads like the
  // function itself.
  row("QWidget::event(QEvent*) [clone .cold]", "Sub QWidget.event( QEvent )");
  row("DvFreeFunction(void)", "Sub DvFreeFunction()");
  // Start-up frames and unknown frames encode to something that cleans to an empty line.
  row("main", "");
  row("__libc_start_call_main", "");
  row("?", "");
}

void TestReportingCrash::encodeFrame() {
  QFETCH(QString, demangled);
  QFETCH(QString, line);
  // Only the round trip through EncodeFrame and CleanMangledFunction is checked, not the encoded
  // form in between.
  const QString frame = CrashCapture::EncodeFrame(demangled);
  QCOMPARE(StackCleaner::CleanMangledFunction(frame), line);
}

void TestReportingCrash::reportText_data() {
  QTest::addColumn<QStringList>("stack");
  QTest::addColumn<QStringList>("frameLines");
  QTest::newRow("empty stack") << QStringList{} << QStringList{};
  // "_Main" and main frames are dropped from the report, so a stack made only of them prints no
  // frame lines.
  QTest::newRow("only dropped frames") << QStringList{"_Main", "% main", "main"} << QStringList{};
  // "_Main" in the middle is dropped, while the encoded frames on either side read back as the two
  // Sub lines expected.
  QTest::newRow("full stack") << QStringList{"winMain.Run%%o<winMain>i4", "_Main", "App.Event_Open%%o<App>"}
                              << QStringList{"Sub winMain.Run( int32 )", "Sub App.Event_Open()"};
}

void TestReportingCrash::reportText() {
  QFETCH(QStringList, stack);
  QFETCH(QStringList, frameLines);
  SystemModule::SetGestaltForTesting([](const QString& sel, qint32& v) {
    // "sys1" answers 6, "sys2" answers 1 and any other selector answers 55, giving the "Linux
    // 6.1.55" line below.
    v = sel == "sys1" ? 6 : sel == "sys2" ? 1 : 55;
    return true;
  });
  const Date when = Date::FromFields(2026, 3, 4, 5, 6, 7);
  const QString report = BuildCrashReport(when, CrashDetails{"OutOfBoundsException", stack});
  QStringList expected{
      "Date: 2026-03-04 05:06:07",
      "Exception Type: OutOfBoundsException",
      "OS: Linux 6.1.55",
      "App Name: Datovane",
      "App Version: " + AboutModule::VersionString(AboutModule::CurrentVersion()),
      "App Build Date: " + BuildDate().SQLDateTime(),
      "",
      "Call Stack:",
  };
  expected += frameLines;
  // The report ends with a line break after its last line, even when nothing follows "Call
  // Stack:".
  QCOMPARE(report, expected.join("\n") + "\n");
}

void TestReportingCrash::systemVersion() {
  QVERIFY(QRegularExpression("^Linux \\d+\\.\\d+\\.\\d+$").match(SystemModule::SystemVersion()).hasMatch());
  SystemModule::SetGestaltForTesting([](const QString&, qint32& v) {
    v = 99;  // a failed query leaves its number at 0 whatever it wrote
    return false;
  });
  QCOMPARE(SystemModule::SystemVersion(), QString("Linux 0.0.0"));
  SystemModule::SetGestaltForTesting({});
  qint32 v = 7;
  // With no override set, Gestalt answers false for this selector.
  QVERIFY(!SystemModule::Gestalt("sysv", v));
}

void TestReportingCrash::programExceptionCarriesItsStack() {
  std::exception_ptr error;
  try {
    // Depth 2 puts three nested DvTestThrowNil frames above this test method.
    DvTestThrowNil(2);
  } catch (...) {
    error = std::current_exception();
  }
  const CrashDetails details = DescribeException(error);
  QCOMPARE(details.className, QString("NilObjectException"));
  const QStringList lines = StackCleaner::CleanStack(details.stack);
  QVERIFY2(!lines.isEmpty(), qPrintable(details.stack.join('\n')));
  // Innermost first, and the exception's own constructor is not listed.
  QCOMPARE(lines.first(), QString("Sub DvTestThrowNil( int32 )"));
  QVERIFY2(lines.count("Sub DvTestThrowNil( int32 )") >= 2, qPrintable(lines.join("\n")));
  QVERIFY(lines.join('\n').contains("TestReportingCrash.programExceptionCarriesItsStack"));
  // The exception's message text never reaches the report; only its class name and stack do.
  QVERIFY(!BuildCrashReport(Date(), details).contains("a message that never shows"));
}

void TestReportingCrash::otherExceptionGetsTypeAndStack() {
  std::exception_ptr error;
  try {
    // at() with index 5 on a two-element vector throws std::out_of_range inside DvTestVectorAt, so
    // that frame must appear.
    DvTestVectorAt(std::vector<int>{1, 2}, 5);
  } catch (...) {
    error = std::current_exception();
  }
  const CrashDetails details = DescribeException(error);
  QCOMPARE(details.className, QString("std::out_of_range"));
  const QString lines = StackCleaner::CleanStack(details.stack).join('\n');
  QVERIFY2(lines.contains("DvTestVectorAt"), qPrintable(lines));

  try {
    throw 42;
  } catch (...) {
    error = std::current_exception();
  }
  // A thrown built-in value is named by its plain type name.
  QCOMPARE(DescribeException(error).className, QString("int"));
}

void TestReportingCrash::workerExceptionKeepsItsStack() {
  // With a 0 ms slice each processEvents call resumes the worker for one step, so the throw at i
  // == 2 comes well within the 100 tries.
  Worker::SetSliceMilliseconds(0);  // a yield at every item
  Worker worker;
  worker.Run(&DvTestWorkerBody);
  std::exception_ptr error;
  // What a worker throws comes out of the event loop that resumed it.
  for (int i = 0; i < 100 && !error; ++i) {
    try {
      QCoreApplication::processEvents();
    } catch (...) {
      error = std::current_exception();
    }
  }
  QVERIFY(error);
  const CrashDetails details = DescribeException(error);
  QCOMPARE(details.className, QString("OutOfBoundsException"));
  const QStringList lines = StackCleaner::CleanStack(details.stack);
  // The innermost cleaned frame is the worker's step, so the stack was taken where the worker
  // threw, not where the event loop passed the exception on.
  QVERIFY2(lines.value(0) == "Sub DvTestWorkerStep( int32 )", qPrintable(details.stack.join('\n')));
}

QTEST_GUILESS_MAIN(TestReportingCrash)
#include "test_reporting_crash.moc"
