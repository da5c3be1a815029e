// The Preferences window offscreen, with the real application object and preferences file and
// a scripted message box.
#include "app/App.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/winMain.h"
#include "platform/Menus.h"
#include "platform/Seams.h"
#include "prefs/Preferences.h"
#include "prefs/winPrefs.h"
#include "support/PrefsFile.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kCaution =
    "If warnings are disabled, dates will be changed immediately after pressing the \"Go\" "
    "button.\n\nAre you sure that this is what you want?";

QString PrefsPath() {
  return QDir(Preferences::PreferencesFolder()).filePath("Datovane_Prefs.plist");
}

void Gone() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!winPrefs::existing());
}
}  // namespace

class TestPrefsWindow : public QObject {
  Q_OBJECT
  App* app() { return App::instance(); }
  void setOptions(bool columns, bool warning, bool update) {
    app()->Pref_ShowDateColumns = columns;
    app()->Pref_ShowWarning = warning;
    app()->Pref_UpdateCheck = update;
  }

private slots:
  void init() {
    QFile::remove(PrefsPath());
    setOptions(true, true, false);
  }
  void cleanup() {
    if (winPrefs* w = winPrefs::existing()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void layout() {
    winPrefs* w = winPrefs::instance();
    QCOMPARE(w->windowTitle(), QString("Preferences"));
    // The layout's size below the menu bar, as in every window of the program.
    QWidget* content = w->findChild<QWidget*>("content");
    QVERIFY(content);
    QCOMPARE(content->size(), QSize(355, 210));
    auto* bar = w->findChild<QMenuBar*>();
    QVERIFY(bar);
    QCOMPARE(w->size(), QSize(355, 210 + bar->sizeHint().height()));
    QCOMPARE(w->GroupMisc->title(), QString("Datovane Options"));
    QCOMPARE(w->chkShowDateColumns->text(), QString("Show Date Colums in File List"));
    QCOMPARE(w->chkShowWarning->text(), QString("Show Warning before changing dates"));
    QCOMPARE(w->chkUpdateCheck->text(), QString("Check for updates at startup"));
    QCOMPARE(w->chkShowWarning->objectName(), QString("chkShowWarning"));
    QVERIFY(w->btnOK->isDefault());
    QCOMPARE(w->chkShowWarning->mapTo(content, QPoint(0, 0)), QPoint(28, 73));
    QVERIFY(w->chkShowWarning->toolTip().endsWith("\n\nUSE THIS WITH CAUTION!"));
    QCOMPARE(winPrefs::instance(), w);
  }

  // The boxes show App's values on opening, without asking anything even when the warning is off.
  void opensWithAppValues_data() {
    QTest::addColumn<bool>("columns");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("update");
    QTest::newRow("defaults") << true << true << false;
    QTest::newRow("all switched") << false << false << true;
  }
  void opensWithAppValues() {
    QFETCH(bool, columns);
    QFETCH(bool, warning);
    QFETCH(bool, update);
    setOptions(columns, warning, update);
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    winPrefs* w = winPrefs::instance();
    QCOMPARE(w->chkShowDateColumns->isChecked(), columns);
    QCOMPARE(w->chkShowWarning->isChecked(), warning);
    QCOMPARE(w->chkUpdateCheck->isChecked(), update);
    QVERIFY(script.msgBoxes.isEmpty());
  }

  // Switching the warning off asks once; Cancel ticks it again, OK leaves it off. App takes the
  // box's value only with the window's OK, which also writes the file.
  void warningQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("boxAfter");
    QTest::newRow("Cancel") << int(MsgCancel) << true;
    QTest::newRow("OK") << int(MsgOK) << false;
  }
  void warningQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, boxAfter);
    Seams::Script script;
    script.msgBoxAnswers = {answer};
    Seams::ScriptGuard guard(script);
    winPrefs* w = winPrefs::instance();
    w->show();
    w->chkShowWarning->click();
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].code, 305);
    QCOMPARE(script.msgBoxes[0].title, QString("Caution"));
    QCOMPARE(script.msgBoxes[0].text, kCaution);
    QCOMPARE(w->chkShowWarning->isChecked(), boxAfter);
    QVERIFY(app()->Pref_ShowWarning);

    w->chkShowWarning->setChecked(true);  // ticking on asks nothing
    w->chkShowWarning->setChecked(boxAfter);
    QCOMPARE(script.msgBoxes.size(), boxAfter ? 1 : 2);

    w->btnOK->click();
    QCOMPARE(app()->Pref_ShowWarning, boxAfter);
    QCOMPARE(FileEntries().value("Pref_ShowWarning"), boxAfter ? QString("true") : QString("false"));
    Gone();
  }

  // Cancel and the close box: App and the file stay as they were; the next opening reads App.
  void cancelAndCloseChangeNothing_data() {
    QTest::addColumn<bool>("useCloseBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
  }
  void cancelAndCloseChangeNothing() {
    QFETCH(bool, useCloseBox);
    winPrefs* w = winPrefs::instance();
    w->show();
    w->chkShowDateColumns->click();
    w->chkUpdateCheck->click();
    if (useCloseBox) w->close();
    else w->btnCancel->click();
    Gone();
    QVERIFY(app()->Pref_ShowDateColumns);
    QVERIFY(!app()->Pref_UpdateCheck);
    QVERIFY(!QFile::exists(PrefsPath()));
    w = winPrefs::instance();
    QVERIFY(w->chkShowDateColumns->isChecked());
    QVERIFY(!w->chkUpdateCheck->isChecked());
  }

  // Asked for again while open: the same window with the user's unsaved boxes.
  void secondRequestKeepsBoxes() {
    winPrefs* w = winPrefs::instance();
    w->show();
    w->chkUpdateCheck->click();
    QCOMPARE(winPrefs::instance(), w);
    QVERIFY(w->chkUpdateCheck->isChecked());
  }

  // App's own read and write: Shift held and OK on the reset question removes the file and
  // gives the defaults; the running program's path and version are recorded.
  void appReadPrefsResets() {
    setOptions(false, false, true);
    app()->Pref_WinMain = {.Top = 5, .Left = 6, .Width = 700, .Height = 500};
    app()->WritePrefs();
    QVERIFY(QFile::exists(PrefsPath()));

    Seams::Script script;
    script.shift = true;
    script.msgBoxAnswers = {MsgOK};
    Seams::ScriptGuard guard(script);
    app()->ReadPrefs();
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].code, 33);
    QCOMPARE(script.msgBoxes[0].title, QString("Datovane - Reset Settings?"));
    QVERIFY(!QFile::exists(PrefsPath()));
    QVERIFY(app()->Pref_ShowDateColumns);
    QVERIFY(app()->Pref_ShowWarning);
    QVERIFY(!app()->Pref_UpdateCheck);
    QCOMPARE(app()->Pref_WinMain.Width, -1);
    QCOMPARE(app()->Pref_ExecutableFile, app()->ExecutableFile().AbsolutePath());
    QVERIFY(!app()->Pref_Version.isEmpty());

    app()->WritePrefs();
    QCOMPARE(FileEntries().value("ExecutableFile"), app()->ExecutableFile().AbsolutePath());
  }

  // OK without a change still writes the file; the date columns follow the box at once.
  void okWritesAndAppliesColumns() {
    winMain* main = winMain::instance();
    main->InitializeList();
    winPrefs* w = winPrefs::instance();
    w->ShowWithin(main);
    QCOMPARE(w->windowModality(), Qt::WindowModal);
    QCOMPARE(w->parentWidget(), main);
    w->btnOK->click();
    Gone();
    const auto file = FileEntries();
    QCOMPARE(file.value("Pref_ShowDateColumns"), QString("true"));
    QCOMPARE(file.value("Pref_UpdateCheck"), QString("false"));
    QCOMPARE(file.size(), 13);
    QVERIFY(main->lFiles->columnWidth(1) > 0);

    w = winPrefs::instance();
    w->ShowWithin(main);
    w->chkShowDateColumns->click();
    w->btnOK->click();
    Gone();
    QVERIFY(!app()->Pref_ShowDateColumns);
    QVERIFY(main->lFiles->columnWidth(1) == 0 || main->lFiles->isColumnHidden(1));
    QCOMPARE(FileEntries().value("Pref_ShowDateColumns"), QString("false"));
  }

  // Its menu bar makes Close Window (the close box: nothing stored) and Quit work while it is
  // in front, on its own or as a sheet. Last here: Quit ends the program's windows.
  void menuKeys() {
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    winPrefs* w = winPrefs::instance();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->chkUpdateCheck->click();
    QTest::keyClick(w->chkUpdateCheck, Qt::Key_W, Qt::ControlModifier);
    Gone();
    QVERIFY(!app()->Pref_UpdateCheck);
    QVERIFY(!QFile::exists(PrefsPath()));

    winMain* main = winMain::instance();
    main->show();
    w = winPrefs::instance();
    w->ShowWithin(main);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->chkUpdateCheck, Qt::Key_Q, Qt::ControlModifier);
    // Quit closes every window and writes the preferences.
    QTRY_VERIFY(!main->isVisible());
    Gone();
    QVERIFY(QFile::exists(PrefsPath()));
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestPrefsWindow test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_prefs_window.moc"
