// Unfolding of encoded frame names into the crash report's signature lines.
#include "reporting/StackCleaner.h"
#include <QtTest>

// Each data row runs through StackCleaner's static functions, and no QApplication is created
// because QTEST_APPLESS_MAIN drives the slots.
class TestReportingStack : public QObject {
  Q_OBJECT
private slots:
  void cleanMangledFunction_data();
  void cleanMangledFunction();
  void parseParams_data();
  void parseParams();
  void cleanStackKeepsOrderAndDropsFrames();
};

void TestReportingStack::cleanMangledFunction_data() {
  QTest::addColumn<QString>("frame");
  QTest::addColumn<QString>("line");
  // The frame text doubles as the row name, so a failing row reports the frame that broke it.
  auto row = [](const char* frame, const char* line) {
    QTest::newRow(frame) << QString::fromUtf8(frame) << QString::fromUtf8(line);
  };
  // Frame names of the program and its framework.
  row("App.Event_UnhandledException%b%o<App>o<RuntimeException>",
      "Function App.Event_UnhandledException( RuntimeException ) as boolean");
  // An empty return field gives "Sub" with no "as" clause. A leading object parameter is dropped
  // when its type equals the name's first dot-separated field (App in App.Event_Open). Row 27
  // keeps it because winMain.winMain is not the first field "winMain".
  row("App.Event_Open%%o<App>", "Sub App.Event_Open()");
  row("App.Event_OpenDocument%%o<App>o<FolderItem>", "Sub App.Event_OpenDocument( FolderItem )");
  row("winMain.winMain.Run%%o<winMain.winMain>i4", "Sub winMain.winMain.Run( winMain.winMain, int32 )");
  row("iCalMiniCalendar.Draw%%o<iCalMiniCalendar>i4i4o<Graphics>",
      "Sub iCalMiniCalendar.Draw( int32, int32, Graphics )");
  // A "$" before the method name is stripped, and the dropped receiver reappears as "extends" with
  // the type from the third field.
  row("StackCleaner.$CleanStack%A1s%o<RuntimeException>",
      "Function StackCleaner.CleanStack( extends RuntimeException ) as string()");
  row("$BuildDate%o<Date>%o<Application>", "Function BuildDate( extends Application ) as Date");
  // "=" marks the last parameter as "assigns", and "*" in the next row marks it as "paramarray".
  // Both markers leave the name.
  row("FileAssociation.=CompanyName%%o<FileAssociation>s",
      "Sub FileAssociation.CompanyName( assigns string )");
  row("Listbox.*AddRow%%o<Listbox>A1s", "Sub Listbox.AddRow( paramarray string() )");
  row("SystemModule.SendFeedback%b%ss&so<HTTPSocket>",
      "Function SystemModule.SendFeedback( string, string, byref string, HTTPSocket ) as boolean");
  row("AboutModule.VersionNumber%i8%A1i4", "Function AboutModule.VersionNumber( int32() ) as int64");
  row("StackCleaner.CleanMangledFunction%s%s",
      "Function StackCleaner.CleanMangledFunction( string ) as string");
  row("FolderItem.Length.Get%u8%o<FolderItem>i4", "Function FolderItem.Length.Get( int32 ) as uint64");
  row("AppleEvent.=SingleParam%%o<AppleEvent>sf4", "Sub AppleEvent.SingleParam( string, assigns single )");
  row("BevelButton.BackColor.Get%c%o<BevelButton>i4", "Function BevelButton.BackColor.Get( int32 ) as color");
  row("UpdateCheckSocket.Event_PageReceived%%o<UpdateCheckSocket>si4o<InternetHeaders>s",
      "Sub UpdateCheckSocket.Event_PageReceived( string, int32, InternetHeaders, string )");
  // Events, extra fields, odd codes.
  row("winErr.#Close%%o<winErr>", "Event winErr.Close()");
  // Row 47 drops the receiver because it matches the first field winErr. Here it is kept because
  // winErr.winErr differs from the first field.
  row("winErr.winErr.#Close%%o<winErr.winErr>", "Event winErr.winErr.Close( winErr.winErr )");
  row("Canvas.#MouseDown%b%o<Canvas>i4i4", "Event Canvas.MouseDown( int32, int32 ) as boolean");
  // Integer width is the digit times eight, so i3 gives int24 and u2 gives uint16. An "f" followed
  // by anything but 4 or 8 adds nothing. Fields after the third are ignored.
  row("M.F%%i3u2f9b%extra%more", "Sub M.F( int24, uint16, boolean )");
  // A followed by n gives n-1 commas inside the brackets, so A3 gives "(,,)". A0 gives "()" just
  // like A1.
  row("M.G%%A2i4A3sA0bA1c", "Sub M.G( int32(,), string(,,), boolean(), color() )");
  row("M.H%%&A1s&i8", "Sub M.H( byref string(), byref int64 )");
  // Dropped frames.
  row("FileTypes1._Initialize", "");
  row("% main", "");
  row("_Main", "");
  row("_NewAppInstance", "");
  row("Corvane._RuntimeRun", "");
  row("Corvane._RuntimeRegisterAppObject%%o<Application>", "");
  row("Only%one", "");
  row("", "");
  // Hostile frames: nothing may fail and the frame stays listed when it has three fields.
  row("%%", "Sub ()");
  // A parameter that cannot be read ends the list, but the parameters already read are kept, as
  // row 68 keeps string before its bare A1.
  row("X.Y%%o<Unclosed", "Sub X.Y()");
  row("X.Y%A1%", "Sub X.Y()");
  row("X.Y%%A", "Sub X.Y()");
  row("X.Y%%&", "Sub X.Y()");
  row("X.Y%%sA1", "Sub X.Y( string )");
  row("X.$Y%%", "Sub X.Y()");
  row("X.=Y%%", "Sub X.Y()");
  row("X.*Y%%", "Sub X.Y()");
  // The rows expect "v" to be unreadable. In the return field it turns the line into a plain Sub,
  // as Listbox.RowTag still shows int32. Among the parameters it ends the list.
  row("Dictionary.Value%v%o<Dictionary>v", "Sub Dictionary.Value()");
  row("Dictionary.Keys%A1v%o<Dictionary>", "Sub Dictionary.Keys()");
  row("Dictionary.=Value%%o<Dictionary>vv", "Sub Dictionary.Value()");
  row("Listbox.RowTag%v%o<Listbox>i4", "Sub Listbox.RowTag( int32 )");
}

void TestReportingStack::cleanMangledFunction() {
  QFETCH(QString, frame);
  QFETCH(QString, line);
  QCOMPARE(StackCleaner::CleanMangledFunction(frame), line);
}

void TestReportingStack::parseParams_data() {
  QTest::addColumn<QString>("codes");
  QTest::addColumn<QStringList>("texts");
  QTest::newRow("empty") << "" << QStringList{};
  QTest::newRow("integers") << "i1i2i4i8u1u8" << QStringList{"int8", "int16", "int32", "int64", "uint8", "uint64"};
  // The character after "i" is consumed as the width, and a non-digit counts as zero.
  QTest::newRow("i without digit") << "ix" << QStringList{"int0"};
  QTest::newRow("floats") << "f4f8fxs" << QStringList{"single", "double", "string"};
  // The character after "f" is used up even when it is a code of its own.
  QTest::newRow("f eats a code") << "fsbf4" << QStringList{"boolean", "single"};
  QTest::newRow("objects") << "o<winMain.winMain>o<A>" << QStringList{"winMain.winMain", "A"};
  // "&" applies to whatever follows, including an array code, and is written before it.
  QTest::newRow("array then byref") << "&A2i4" << QStringList{"byref int32(,)"};
  // A type letter with nothing after it adds no entry and raises no error.
  QTest::newRow("trailing i") << "bi" << QStringList{"boolean"};
  QTest::newRow("trailing u") << "bu" << QStringList{"boolean"};
  QTest::newRow("trailing f") << "sf" << QStringList{"string"};
  QTest::newRow("trailing A") << "cA" << QStringList{"color"};
  QTest::newRow("unclosed object") << "so<Ab" << QStringList{"string"};
}

void TestReportingStack::parseParams() {
  QFETCH(QString, codes);
  QFETCH(QStringList, texts);
  QCOMPARE(StackCleaner::ParseParams(codes), texts);
}

// Frames whose cleaned line is empty are left out and the rest keep their order. All 500 identical
// frames survive, so duplicates are not merged.
void TestReportingStack::cleanStackKeepsOrderAndDropsFrames() {
  QStringList stack{"% main", "B.b%%", "_Main", "A.a%s%", "junk"};
  QCOMPARE(StackCleaner::CleanStack(stack), (QStringList{"Sub B.b()", "Function A.a() as string"}));
  QVERIFY(StackCleaner::CleanStack(QStringList{}).isEmpty());
  QStringList many;
  for (int i = 0; i < 500; ++i) many << QStringLiteral("M.f%%i4");
  QCOMPARE(StackCleaner::CleanStack(many).size(), 500);
  // Structure and enumeration names are read as further codes; the frame is still listed.
  const QString odd = StackCleaner::CleanMangledFunction("P.Q%%t<Preferences.WindowSettings>i4<CheckBox.CheckedStates>");
  QVERIFY2(odd.startsWith("Sub P.Q( "), qPrintable(odd));
}

QTEST_APPLESS_MAIN(TestReportingStack)
#include "test_reporting_stack.moc"
