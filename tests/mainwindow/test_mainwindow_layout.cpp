// The main window's layout table and the controls built from it.
#include "MainWindowFixture.h"
#include "app/App.h"
#include "controls/ButtonCanvas.h"
#include "controls/NumberField.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/UpDownArrows.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QtTest>

using namespace MainWindowFixture;

class TestMainWindowLayout : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls cleanup after every test function and after each data row, so each test deletes
  // the window it made and the next one builds its own.
  void cleanup() { delete winMain::existing(); }

  // Walks the table in order, keeping each name's first rect, so a parent must appear before any
  // child that names it. For example, rbtnDateMode appears three times with indexes 0, 1 and 2,
  // and only the first of those rects is stored.
  void tableInvariants() {
    const QList<winMain::LayoutRow> rows = winMain::LayoutTable();
    QCOMPARE(rows.size(), 52);
    QMap<QString, QRect> rects;   // by name (the first element for an array)
    QMap<QString, QSet<int>> arrays;
    for (const winMain::LayoutRow& row : rows) {
      const ControlSpec& s = row.controlSpec;
      // Thread rows carry no geometry, so they skip the placement and uniqueness checks.
      if (row.thread) {
        QVERIFY(s.name.startsWith("thread"));
        continue;
      }
      // Parents come first, and a child lies inside its parent.
      if (!s.parent.isEmpty()) {
        QVERIFY2(rects.contains(s.parent), qPrintable(s.name));
        // Both rects are compared exactly as the table gives them, so a child's left and top must
        // be in the same frame as its parent's, and the child must lie wholly inside it.
        QVERIFY2(rects[s.parent].contains(QRect(s.left, s.top, s.width, s.height)),
                 qPrintable(s.name));
      } else {
        QVERIFY2(QRect(0, 0, winMain::LayoutWidth, winMain::LayoutHeight)
                     .contains(QRect(s.left, s.top, s.width, s.height)),
                 qPrintable(s.name));
      }
      // Rows with an index are array members that share one name; a repeated index fails the test,
      // and a repeated non-array name fails at the next check.
      if (s.index >= 0) {
        QVERIFY(!arrays[s.name].contains(s.index));
        arrays[s.name].insert(s.index);
      } else {
        QVERIFY2(!rects.contains(s.name), qPrintable("duplicate " + s.name));
      }
      if (!rects.contains(s.name))
        rects.insert(s.name, QRect(s.left, s.top, s.width, s.height));
    }
    // QMap keys come back sorted, so exactly these two arrays must exist, each with indexes 0, 1
    // and 2.
    QCOMPARE(arrays.keys(), QStringList({"rbtnDateMode", "rbtnTimeMode"}));
    for (const QSet<int>& indexes : arrays)
      QCOMPARE(indexes, QSet<int>({0, 1, 2}));
    // The table's last two rows must be the two thread rows, in this order.
    QCOMPARE(rows.at(50).controlSpec.name, QString("threadChangeDate"));
    QCOMPARE(rows.at(51).controlSpec.name, QString("threadReadFolderItems"));
  }

  // Every control as the table places it, with its class, state, caption and help tag.
  void controlsFollowTheTable() {
    winMain* w = Fresh();
    for (const winMain::LayoutRow& row : winMain::LayoutTable()) {
      if (row.thread)
        continue;
      const ControlSpec& s = row.controlSpec;
      QWidget* c = s.index >= 0
                       ? (s.name == "rbtnDateMode" ? w->rbtnDateMode(s.index) : w->rbtnTimeMode(s.index))
                       : w->findChild<QWidget*>(s.name);
      QVERIFY2(c, qPrintable(s.name));
      QCOMPARE(c->objectName(), s.name);
      QCOMPARE(ContentRect(w, c), QRect(s.left, s.top, s.width, s.height));
      // Qt sets WA_ForceDisabled only when setEnabled(false) is called on the widget itself, so
      // this checks the table's own flag and not one inherited from a disabled parent.
      QCOMPARE(!c->testAttribute(Qt::WA_ForceDisabled), s.enabled);
      // isVisibleTo judges visibility relative to the window, so the result does not depend on
      // whether the window itself is shown.
      QCOMPARE(c->isVisibleTo(w), s.visible);
      // Help tags break lines with '\r', and tooltips must show each one as '\n'.
      QCOMPARE(c->toolTip(), QString(s.helpTag).replace('\r', '\n'));
      // QGroupBox is tried first; QAbstractButton then covers check boxes, radio buttons and push
      // buttons. Controls of any other class get no caption check.
      if (auto* g = qobject_cast<QGroupBox*>(c))
        QCOMPARE(g->title(), s.caption);
      else if (auto* b = qobject_cast<QAbstractButton*>(c))
        QCOMPARE(b->text(), s.caption);
      else if (auto* e = qobject_cast<QLineEdit*>(c))
        QCOMPARE(e->text(), s.caption);
      else if (auto* l = qobject_cast<QLabel*>(c))
        QCOMPARE(l->text(), s.caption);
    }
    // Classes of the program's own controls.
    QVERIFY(qobject_cast<DropGroupBox*>(w->findChild<QWidget*>("GroupNewDate")));
    QVERIFY(qobject_cast<FileListBox*>(w->findChild<QWidget*>("lFiles")));
    for (const char* n : {"stDay", "stMonth", "stYear", "stHour", "stMinute", "stSecond",
                          "stHour1", "stMinute1", "stSecond1"})
      QVERIFY2(qobject_cast<NumberField*>(w->findChild<QWidget*>(n)), n);
    for (const char* n : {"udDay", "udMonth", "udYear", "udHour", "udMinute", "udSecond",
                          "udHour1", "udMinute1", "udSecond1", "udPosNeg1"})
      QVERIFY2(qobject_cast<UpDownArrows*>(w->findChild<QWidget*>(n)), n);
    for (const char* n : {"btnDate", "btnDelete"})
      QVERIFY2(qobject_cast<ButtonCanvas*>(w->findChild<QWidget*>(n)), n);
    // This is the unresized content size; resizeFollowsLocks grows it by 100 x 50 to 858 x 711.
    QCOMPARE(w->content()->size(), QSize(758, 661));
  }

  void numberFieldSettings_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<double>("max");
    // Day and year fields have no range limit, and their max of 0 is only what MaxVal holds. Hours
    // are capped at 23, and minutes and seconds at 59.
    QTest::newRow("stDay") << "stDay" << false << 0.0;
    QTest::newRow("stYear") << "stYear" << false << 0.0;
    QTest::newRow("stHour") << "stHour" << true << 23.0;
    QTest::newRow("stHour1") << "stHour1" << true << 23.0;
    QTest::newRow("stMinute") << "stMinute" << true << 59.0;
    QTest::newRow("stSecond1") << "stSecond1" << true << 59.0;
  }
  void numberFieldSettings() {
    QFETCH(QString, name);
    QFETCH(bool, limit);
    QFETCH(double, max);
    winMain* w = Fresh();
    auto* f = w->findChild<NumberField*>(name);
    QVERIFY(f);
    QCOMPARE(f->LimitRange, limit);
    QCOMPARE(f->AllowDecimals, false);
    QCOMPARE(f->MinVal, 0.0);
    QCOMPARE(f->MaxVal, max);
  }

  void stateAtCreation() {
    winMain* w = Fresh();
    for (QCheckBox* c : {w->chkFiles, w->chkFolders, w->chkAliases, w->chkHidden, w->chkContents,
                         w->chkCreationDate, w->chkModificationDate, w->chkDate, w->ChkTime})
      QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    for (int i = 0; i < 3; ++i) {
      // In both groups only the third button, index 2, starts checked.
      QCOMPARE(w->rbtnDateMode(i)->isChecked(), i == 2);
      QCOMPARE(w->rbtnTimeMode(i)->isChecked(), i == 2);
    }
    QVERIFY(!w->pbGo->isEnabled());
    QVERIFY(!w->btnDelete->isEnabled());
    QVERIFY(!w->prProg->isVisibleTo(w));
    QVERIFY(!w->stDay->isEnabled());
    QVERIFY(!w->stHour1->isEnabled());
    QCOMPARE(w->lFiles->Heading(0), QString("0 Items"));
    QVERIFY(!w->threadChangeDate.IsRunning());
    QVERIFY(!w->threadReadFolderItems.IsRunning());
  }

  // Choosing in one mode group leaves the other group's choice alone.
  void modeGroupsAreIndependent() {
    winMain* w = Fresh();
    // If the two groups formed one exclusive set, this click would clear rbtnTimeMode(2), and the
    // check on the line after next would fail.
    w->rbtnDateMode(1)->click();
    QVERIFY(w->rbtnDateMode(1)->isChecked());
    QVERIFY(!w->rbtnDateMode(2)->isChecked());
    QVERIFY(w->rbtnTimeMode(2)->isChecked());
    w->rbtnTimeMode(0)->click();
    QVERIFY(w->rbtnDateMode(1)->isChecked());
    QVERIFY(w->rbtnTimeMode(0)->isChecked());
    QVERIFY(!w->rbtnTimeMode(2)->isChecked());
  }

  // A date format wider than the field ("15.12.2026 г.") is drawn in narrower, then smaller
  // letters instead of being scrolled, so the whole date shows once the field has lost the
  // focus: where the caret was left changes nothing. The field keeps its size, and a date that
  // fits keeps the field's own font.
  void longDateFormatFitsTheField_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("percent");   // of the field's own font size
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("bg_BG") << "bg_BG" << 100 << false;
    QTest::newRow("bg_BG, larger font") << "bg_BG" << 140 << true;
    QTest::newRow("ar_EG") << "ar_EG" << 100 << false;
    QTest::newRow("en_US") << "en_US" << 100 << false;
  }
  void longDateFormatFitsTheField() {
    QFETCH(QString, locale);
    QFETCH(int, percent);
    QFETCH(bool, shrinks);
    // before is initialised from the current default before the constructor body replaces it.
    // Because QCOMPARE returns early on failure, the destructor still restores the old default for
    // later tests.
    struct DefaultLocale {
      const QLocale before;
      explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
      ~DefaultLocale() { QLocale::setDefault(before); }
    } scoped(locale);
    winMain* w = Opened();
    QLineEdit* field = w->stDate;
    // The window's own font, which the date field has until it fits its text.
    QFont own = w->stPosNeg1->font();
    // The new size uses integer arithmetic: for a 12-pixel font, 12 * 140 / 100 gives 16.
    own.setPixelSize(own.pixelSize() * percent / 100);
    field->setFont(own);
    w->rbtnDateMode(0)->setChecked(true);
    field->setFocus();
    w->d = Date::FromFields(2026, 12, 15, 10, 0, 0);
    w->UpdateDate();
    const QString shown = field->text();
    if (locale == "bg_BG") QCOMPARE(shown, QString("15.12.2026 г."));
    if (shrinks)
      QVERIFY2(QFontMetrics(own).horizontalAdvance(shown) > field->width(), qPrintable(shown));
    // Moving the focus elsewhere stops the caret from being drawn. After that, any difference
    // between the two grabs can only come from the text's position.
    w->chkDate->setFocus();
    QVERIFY(!field->hasFocus());
    QCOMPARE(field->text(), shown);

    QCOMPARE(ContentRect(w, field), QRect(578, 341, 91, 23));
    field->setCursorPosition(shown.size());
    const QImage caretAtEnd = field->grab().toImage();
    field->setCursorPosition(0);
    const QImage caretAtStart = field->grab().toImage();
    // A scrolling line edit shifts its text to keep the caret in view, so grabs taken with the
    // caret at the end and at the start would differ.
    QVERIFY2(caretAtEnd == caretAtStart, "the field scrolls its text");
    if (shrinks) {
      QVERIFY(field->font() != own);
      // The shrink has a floor of 70% of the own size: for 16 pixels, 16 * 7 / 10 gives at least
      // 11.
      QVERIFY(field->font().pixelSize() >= own.pixelSize() * 7 / 10);
    } else if (locale == "en_US") {
      QCOMPARE(field->font(), own);
    }
    // A shorter text gets the field's own font back.
    field->setText("1");
    QCOMPARE(field->font(), own);
  }

  // Growing the window by 100 x 50 moves and stretches exactly as the locks say.
  void resizeFollowsLocks() {
    winMain* w = Opened();
    QMap<QString, QRect> before;
    // These controls keep their size and only move 100 to the right with the window's right edge.
    const QStringList inside = {"chkFiles", "chkCreationDate", "chkDate", "stDate", "stHour1",
                                "rbtnTimeMode", "ChkTime"};
    for (const QString& n : inside)
      before[n] = ContentRect(w, w->findChild<QWidget*>(n));
    w->resize(w->width() + 100, w->height() + 50);
    QCOMPARE(w->content()->size(), QSize(858, 711));
    // The file group and list stretch both ways, while btnDelete keeps its 16 x 16 size. The
    // right-hand groups all share x = 550.
    QCOMPARE(ContentRect(w, w->GroupFiles), QRect(20, 14, 518, 677));
    QCOMPARE(ContentRect(w, w->lFiles), QRect(30, 34, 498, 627));
    QCOMPARE(ContentRect(w, w->btnDelete), QRect(30, 666, 16, 16));
    for (QWidget* g : {static_cast<QWidget*>(w->GroupListFilter),
                       static_cast<QWidget*>(w->GroupDateType),
                       static_cast<QWidget*>(w->GroupNewDate)})
      QCOMPARE(ContentRect(w, g).x(), 550);
    QCOMPARE(ContentRect(w, w->GroupNewDate), QRect(550, 267, 288, 310));
    QCOMPARE(ContentRect(w, w->pbGo), QRect(758, 671, 80, 20));
    QCOMPARE(ContentRect(w, w->prProg), QRect(550, 639, 288, 20));
    for (const QString& n : inside)
      QCOMPARE(ContentRect(w, w->findChild<QWidget*>(n)), before[n].translated(100, 0));
  }
};

int main(int argc, char** argv) {
  // The application object must exist before any widget is built; qExec then runs the private
  // slots in declaration order.
  App app(argc, argv);
  TestMainWindowLayout t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow_layout.moc"
