// The number field: its key filter, every way a paste can arrive, and its focus behaviour.
#include "controls/NumberField.h"
#include "platform/Seams.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Four field setups that the data tables store as plain ints, so Configure and QFETCH can both
// take them as int.
enum Kind { Hours, Minutes, Offset, Decimals };

// Only Decimals allows a point, and only Hours and Minutes limit the range, to 0..23 and 0..59.
// Offset and Decimals get LimitRange false with MaxVal set to 0, and every kind has MinVal 0.
void Configure(NumberField& f, int kind) {
  f.AllowDecimals = kind == Decimals;
  f.LimitRange = kind == Hours || kind == Minutes;
  f.MinVal = 0;
  f.MaxVal = kind == Hours ? 23 : kind == Minutes ? 59 : 0;
}

// Keys are the program's one-character texts; send each as the real key press it stands for.
void SendKey(QWidget* w, QChar key) {
  // Each listed control code becomes its named key: 1 Home, 3 Enter, 4 End, 8 Backspace, 13
  // Return, 28 and 29 Left and Right, 30 Up and 127 Delete. Any other character is sent as its
  // Latin-1 key.
  switch (key.unicode()) {
    case 1: QTest::keyClick(w, Qt::Key_Home); break;
    case 3: QTest::keyClick(w, Qt::Key_Enter); break;
    case 4: QTest::keyClick(w, Qt::Key_End); break;
    case 8: QTest::keyClick(w, Qt::Key_Backspace); break;
    case 13: QTest::keyClick(w, Qt::Key_Return); break;
    case 28: QTest::keyClick(w, Qt::Key_Left); break;
    case 29: QTest::keyClick(w, Qt::Key_Right); break;
    case 30: QTest::keyClick(w, Qt::Key_Up); break;
    case 127: QTest::keyClick(w, Qt::Key_Delete); break;
    default: QTest::keyClick(w, key.toLatin1()); break;
  }
}

}  // namespace

// Each slot ending in _data fills the rows for the slot of the same name without the suffix. QTest
// runs that slot once per row.
class TestNumberField : public QObject {
  Q_OBJECT
private slots:
  void keyFilter_data();
  void keyFilter();
  void ownerKeyDown();
  void paste_data();
  void paste();
  void drop_data();
  void drop();
  void readNumbers_data();
  void readNumbers();
  void focusAndEvents();
};

// A row gives the start text and selection, then the keys typed one by one, a decision letter per
// key and the final text. The decisions string must be as long as keys. For example, "25" for
// Hours accepts the 2 but swallows the 5, because 25 is above 23, so "2" stays.
void TestNumberField::keyFilter_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selStart");
  QTest::addColumn<int>("selLength");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("decisions");  // per key: a accepted, s swallowed
  QTest::addColumn<QString>("expected");

  // These are the same control codes SendKey translates, kept as one-character strings so they can
  // be joined with ordinary characters into one keys string.
  const QString bs(QChar(8)), del(QChar(127)), left(QChar(28)), right(QChar(29)),
      home(QChar(1)), end(QChar(4)), ret(QChar(13)), enter(QChar(3)), up(QChar(30));
  QTest::newRow("hours: 23 over a selected 00") << int(Hours) << "00" << 0 << 2 << "23" << "aa" << "23";
  QTest::newRow("hours: a third digit leaves range") << int(Hours) << "00" << 0 << 2 << "231" << "aas" << "23";
  QTest::newRow("hours: 25 refused at the 5") << int(Hours) << "00" << 0 << 2 << "25" << "as" << "2";
  QTest::newRow("hours: 20") << int(Hours) << "00" << 0 << 2 << "20" << "aa" << "20";
  QTest::newRow("hours: 9 over selected 23") << int(Hours) << "23" << 0 << 2 << "9" << "a" << "9";
  QTest::newRow("hours: minus refused when empty") << int(Hours) << "" << 0 << 0 << "-" << "s" << "";
  QTest::newRow("hours: backspace in empty field") << int(Hours) << "" << 0 << 0 << bs << "a" << "";
  // With the caret at the end of "1234", backspace would leave "123", still above 23, so the key
  // is swallowed and the text stays as it was.
  QTest::newRow("hours: backspace leaving 123") << int(Hours) << "1234" << 4 << 0 << bs << "s" << "1234";
  QTest::newRow("hours: backspace over selection") << int(Hours) << "1234" << 0 << 4 << bs << "a" << "";
  // Deleting the selected "12" would leave "34", above 23, so both deletes are swallowed. A delete
  // at the caret in "12" leaves "2", which is in range and accepted.
  QTest::newRow("hours: delete leaving 34") << int(Hours) << "1234" << 0 << 2 << del + del << "ss" << "1234";
  QTest::newRow("hours: delete at the start of 12") << int(Hours) << "12" << 0 << 0 << del << "a" << "2";
  QTest::newRow("minutes: 59 accepted, 6 then 0 refused") << int(Minutes) << "5" << 1 << 0 << "9" << "a" << "59";
  QTest::newRow("minutes: 60 refused") << int(Minutes) << "6" << 1 << 0 << "0" << "s" << "6";
  QTest::newRow("offset: -12 typed") << int(Offset) << "" << 0 << 0 << "-12" << "aaa" << "-12";
  QTest::newRow("offset: second minus") << int(Offset) << "-12" << 0 << 0 << "-" << "s" << "-12";
  QTest::newRow("offset: minus after a digit") << int(Offset) << "5" << 1 << 0 << "-" << "s" << "5";
  QTest::newRow("offset: digit before minus") << int(Offset) << "-5" << 0 << 0 << "3" << "s" << "-5";
  QTest::newRow("offset: digit over selected -5") << int(Offset) << "-5" << 0 << 2 << "3" << "s" << "-5";
  QTest::newRow("offset: digit after minus") << int(Offset) << "-5" << 1 << 0 << "3" << "a" << "-35";
  QTest::newRow("offset: point refused") << int(Offset) << "1" << 1 << 0 << "." << "s" << "1";
  QTest::newRow("hours: point refused") << int(Hours) << "1" << 1 << 0 << "." << "s" << "1";
  QTest::newRow("decimals: one point") << int(Decimals) << "15" << 1 << 0 << "." << "a" << "1.5";
  QTest::newRow("decimals: second point over the first") << int(Decimals) << "1.5" << 0 << 3 << "." << "s" << "1.5";
  QTest::newRow("offset: letters, blank, plus, comma") << int(Offset) << "7" << 1 << 0 << "a +," << "ssss" << "7";
  QTest::newRow("offset: return, enter, up never reach the text")
      << int(Offset) << "7" << 1 << 0 << ret + enter + up << "sss" << "7";
  // Trace: the caret starts at 3 in "123". Left twice puts it at 1, "9" gives "1923", Home then
  // Right put the caret at 1, End puts it at 4, and "4" gives "19234". All seven keys are
  // accepted.
  QTest::newRow("offset: moving keys")
      << int(Offset) << "123" << 3 << 0 << left + left + "9" + home + right + end + "4" << "aaaaaaa" << "19234";
}

// The decision comes from calling Event_KeyDown directly, and the real key press is sent
// afterwards. The final text therefore shows what the widget's own key path did with the same
// keys.
void TestNumberField::keyFilter() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  QFETCH(int, selStart);
  QFETCH(int, selLength);
  QFETCH(QString, keys);
  QFETCH(QString, decisions);
  QFETCH(QString, expected);

  NumberField f;
  Configure(f, kind);
  f.setText(text);
  // A zero selLength means no selection, only the caret placed at selStart.
  if (selLength > 0)
    f.setSelection(selStart, selLength);
  else
    f.setCursorPosition(selStart);
  for (int i = 0; i < keys.size(); ++i) {
    const bool swallowed = f.Event_KeyDown(QString(keys.at(i)));
    QCOMPARE(swallowed ? 's' : 'a', decisions.at(i).toLatin1());
    SendKey(&f, keys.at(i));
  }
  QCOMPARE(f.text(), expected);
}

// The owner's onKeyDown sees every key, even one the field itself swallows, such as 'x'. When it
// returns true, a key the field would accept is kept out of the text, so '2' never follows the
// '1'.
void TestNumberField::ownerKeyDown() {
  NumberField f;
  Configure(f, Hours);
  QStringList seen;
  bool refuse = false;
  f.onKeyDown = [&](const QString& key) {
    seen << key;
    return refuse;
  };
  f.setText("");
  QTest::keyClick(&f, 'x');        // swallowed by the field, still offered to the owner
  QTest::keyClick(&f, '1');
  refuse = true;
  QTest::keyClick(&f, '2');        // accepted by the field, refused by the owner
  QCOMPARE(seen, QStringList({"x", "1", "2"}));
  QCOMPARE(f.text(), QString("1"));
}

// The rows run through four paths of arrival, so every rule is checked on each path. The input
// method path drops the empty clipboard and " 7\n" rows, which leaves 46 rows in all.
void TestNumberField::paste_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selStart");
  QTest::addColumn<int>("selLength");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("expected");

  struct Row {
    const char* name;
    int kind;
    const char* text;
    int selStart, selLength;
    const char* clip;
    const char* expected;
  };
  const Row rows[] = {
      {"hours: 12 over the selection", Hours, "00", 0, 2, "12", "12"},
      {"hours: 12 in front of 00 leaves range", Hours, "00", 0, 0, "12", "00"},
      {"hours: 24", Hours, "", 0, 0, "24", ""},
      {"hours: not a number", Hours, "", 0, 0, "12a", ""},
      {"hours: negative", Hours, "", 0, 0, "-1", ""},
      {"hours: blanks around", Hours, "", 0, 0, " 7\n", "7"},
      {"offset: signed number", Offset, "", 0, 0, "-15", "-15"},
      {"offset: minus inside the text", Offset, "5", 1, 0, "-1", "5"},
      {"offset: fraction refused", Offset, "", 0, 0, "1.5", ""},
      {"decimals: fraction", Decimals, "", 0, 0, "1.5", "1.5"},
      {"decimals: second point", Decimals, "1.5", 3, 0, "2.5", "1.5"},
      {"offset: empty clipboard", Offset, "3", 1, 0, "", "3"},
  };
  for (const char* path : {"menu", "shortcut", "context", "input method"}) {
    for (const Row& r : rows) {
      const QString clip = QString::fromLatin1(r.clip);
      // An input method commits what it composed: no blanks, never nothing.
      if (QString(path) == "input method" && (clip.isEmpty() || clip != clip.trimmed()))
        continue;
      // Row names join the path and the case, for example "menu, hours: 24".
      QTest::addRow("%s, %s", path, r.name) << QString(path) << r.kind << QString(r.text)
                                             << r.selStart << r.selLength << clip
                                             << QString(r.expected);
    }
  }
}

void TestNumberField::paste() {
  QFETCH(QString, path);
  QFETCH(int, kind);
  QFETCH(QString, text);
  QFETCH(int, selStart);
  QFETCH(int, selLength);
  QFETCH(QString, clipboard);
  QFETCH(QString, expected);

  // script.clipboard holds the text every path pastes, and it is set before the guard is built on
  // the script.
  Seams::Script script;
  script.clipboard = clipboard;
  Seams::ScriptGuard guard(script);

  NumberField f;
  Configure(f, kind);
  f.setText(text);
  if (selLength > 0)
    f.setSelection(selStart, selLength);
  else
    f.setCursorPosition(selStart);

  // HandleMenu reports true whenever the clipboard has text, even if the paste is refused. For
  // example, "24" into Hours returns true, but the text stays empty.
  if (path == "menu") {
    QCOMPARE(f.HandleMenu("EditPaste"), !clipboard.isEmpty());
  } else if (path == "shortcut") {
    QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
  } else if (path == "context") {
    // The paste action is found by its object name "edit-paste" and is enabled only when the
    // clipboard is not empty. The test deletes the menu after triggering the action.
    QMenu* menu = f.CreateContextMenu();
    auto* action = menu->findChild<QAction*>("edit-paste");
    QVERIFY(action);
    QCOMPARE(action->isEnabled(), !clipboard.isEmpty());
    action->trigger();
    delete menu;
  } else {
    // The commit string arrives as finished input and must pass the same checks as a paste. For
    // example, "-1" after "5" for Offset still leaves "5".
    QInputMethodEvent ev(QString(), {});
    ev.setCommitString(clipboard);
    QApplication::sendEvent(&f, &ev);
  }
  QCOMPARE(f.text(), expected);
}

void TestNumberField::drop_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("dropped");
  QTest::addColumn<QString>("expected");
  QTest::newRow("hours: 1 then 2") << int(Hours) << "1" << "2" << "12";
  QTest::newRow("hours: 3 then 9 leaves range") << int(Hours) << "3" << "9" << "3";
  QTest::newRow("offset: words") << int(Offset) << "3" << "abc" << "3";
  QTest::newRow("offset: digits") << int(Offset) << "3" << "45" << "345";
}

void TestNumberField::drop() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  QFETCH(QString, dropped);
  QFETCH(QString, expected);
  NumberField f;
  Configure(f, kind);
  f.resize(120, 24);
  f.setText(text);
  QMimeData mime;
  mime.setText(dropped);
  // The drop point is 4 pixels from the right edge at mid-height, past the existing text, so the
  // dropped text is appended: "1" and "2" give "12".
  const QPointF atEnd(f.width() - 4, f.height() / 2);
  QDragEnterEvent enter(atEnd.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &enter);
  QDropEvent dropEvent(atEnd, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &dropEvent);
  QCOMPARE(f.text(), expected);
  // A drop counts as accepted only when it changed the text. Refused drops, such as "abc" for
  // Offset or "39" for Hours, leave the event unaccepted.
  QCOMPARE(dropEvent.isAccepted(), expected != text);
}

// Value reads the leading number and ignores whatever follows it, so "-3.5x" gives -3.5 and
// "1.2.3" gives 1.2. ToInt32 truncates toward zero, so -3.5 gives -3, and it clamps anything
// outside 32 bits, so 3e9 gives INT_MAX. Four hundred nines read as DBL_MAX.
void TestNumberField::readNumbers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("int32");
  QTest::newRow("empty") << "" << 0.0 << 0;
  QTest::newRow("lone minus") << "-" << 0.0 << 0;
  QTest::newRow("letters") << "abc" << 0.0 << 0;
  QTest::newRow("leading zero") << "07" << 7.0 << 7;
  QTest::newRow("trailing letters") << "12abc" << 12.0 << 12;
  QTest::newRow("negative fraction") << "-3.5x" << -3.5 << -3;
  QTest::newRow("fraction only") << ".5" << 0.5 << 0;
  QTest::newRow("point without fraction") << "1." << 1.0 << 1;
  QTest::newRow("signed fraction only") << "-.5" << -0.5 << 0;
  QTest::newRow("plus sign") << "+4" << 4.0 << 4;
  QTest::newRow("two points") << "1.2.3" << 1.2 << 1;
  QTest::newRow("beyond 32 bits") << "3000000000" << 3e9 << INT_MAX;
  QTest::newRow("below 32 bits") << "-3000000000" << -3e9 << INT_MIN;
  QTest::newRow("beyond a double") << QString(400, '9') << DBL_MAX << INT_MAX;
}

// The field is left unconfigured here, since reading a number needs no kind. A NaN converts to 0.
void TestNumberField::readNumbers() {
  QFETCH(QString, text);
  QFETCH(double, value);
  QFETCH(int, int32);
  NumberField f;
  f.setText(text);
  QCOMPARE(f.Value(), value);
  QCOMPARE(NumberField::ToInt32(f.Value()), int32);
  QCOMPARE(NumberField::ToInt32(std::nan("")), 0);
}

// Another line edit holds focus first, so that the tab into the field and the later move away are
// real focus changes.
void TestNumberField::focusAndEvents() {
  QWidget window;
  auto* other = new QLineEdit(&window);
  auto* f = new NumberField(&window);
  Configure(*f, Hours);
  other->setGeometry(0, 0, 100, 24);
  f->setGeometry(0, 30, 100, 24);
  f->setText("00");
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  other->setFocus();

  // The spies are attached before focus moves, so each count starts at zero.
  QSignalSpy lost(f, &NumberField::LostFocus);
  QSignalSpy up(f, &NumberField::KeyUp);
  QSignalSpy changed(f, &NumberField::TextChange);

  f->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(f->hasFocus());
  QCOMPARE(f->selectedText(), QString("00"));
  QTest::keyClick(f, '7');   // replaces the whole text
  QCOMPARE(f->text(), QString("7"));
  // Typing '7' over the selected "00" is a single edit, so TextChange fires exactly once.
  QCOMPARE(changed.count(), 1);
  QTest::keyClick(f, Qt::Key_Return);
  // KeyUp carries the key as its one-character text, and Return is character 13.
  QCOMPARE(up.last().at(0).toString(), QString(QChar(13)));

  other->setFocus();
  // QTRY_COMPARE waits, because LostFocus may arrive only after the focus change is processed.
  QTRY_COMPARE(lost.count(), 1);

  // A click into the field selects everything too, not just where the caret landed.
  QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(5, 12));
  QTRY_VERIFY(f->hasFocus());
  QCOMPARE(f->selectedText(), QString("7"));
}

// QTEST_MAIN builds the application object and runs every private slot of TestNumberField.
QTEST_MAIN(TestNumberField)
#include "test_controls_numberfield.moc"
