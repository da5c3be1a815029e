// The main window's life: opening, activation, the menu commands and their enabling, closing.
#include "MainWindowFixture.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "controls/ButtonCanvas.h"
#include "controls/NumberField.h"
#include "mainwindow/UpDownArrows.h"
#include "engine/FileListModel.h"
#include "mainwindow/FileListBox.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "prefs/Preferences.h"
#include "prefs/winPrefs.h"
#include "support/TempTree.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace MainWindowFixture;

namespace {
// A worker body that keeps yielding until the flag is set (or the window asks it to stop).
Task Busy(const bool* release, const bool* cancel) {
  while (!*release && !*cancel)
    co_await Worker::Yield();
}

const QStringList kListCommands = {"EditClear",
                                   "SpecialFoldersToNewest",
                                   "SpecialUpDateAll",
                                   "SpecialBackDateAll",
                                   "SpecialSetCreationToModification",
                                   "SpecialSetModificationToCreation"};
}  // namespace

class TestMainWindowWindow : public QObject {
  Q_OBJECT
private slots:
  void cleanup() {
    Clock::SetNowSource({});
    MenuBar1::SetFrontWindowForTest(nullptr);
    QCoreApplication::processEvents();   // a close posts the quit step; let it pass here
    delete winMain::existing();
    QDir(winMain::SettingsFolderPath()).removeRecursively();
  }

  void openWithoutDefaultSettings() {
    const qint64 now = Date::FromFields(2021, 6, 7, 8, 9, 10).TotalSecondsExact();
    Clock::SetNowSource([now] { return now; });
    winMain* w = Fresh();
    QCOMPARE(winMain::instance(), w);
    QVERIFY(!w->isVisible());
    const QSize layoutSize = w->size();
    w->Open();
    QVERIFY(w->isVisible());
    QCOMPARE(w->minimumSize(), layoutSize);
    QCOMPARE(w->mMinWidth, layoutSize.width());
    QCOMPARE(w->d.SQLDateTime(), QString("2021-06-07 08:09:10"));
    QCOMPARE(w->stDate->text(), w->d.ShortDate());
    QCOMPARE(w->stHour->text(), QString("08"));
    QCOMPARE(w->stMinute->text(), QString("09"));
    QCOMPARE(w->stSecond->text(), QString("10"));
    QCOMPARE(w->dd.SQLDateTime().mid(11), QString("00:00:00"));
    QCOMPARE(w->ddSign, 1);
    QCOMPARE(w->FirstDate.TotalSecondsExact(), qint64(0));
    QCOMPARE(w->FirstDate.SQLDateTime(), QString("1904-01-01 00:00:00"));
    for (QLineEdit* f : {(QLineEdit*)w->stDay, (QLineEdit*)w->stMonth, (QLineEdit*)w->stYear})
      QCOMPARE(f->text(), QString("0"));
    QCOMPARE(w->stHour1->text(), QString("00"));
    QCOMPARE(w->stPosNeg1->text(), QString("+"));
    QCOMPARE(w->LastFile.Name(), QString("Datovane Settings.dvs"));
    // The enable rules for an empty list with the initial choices.
    QVERIFY(!w->pbGo->isEnabled());
    QVERIFY(!w->stDate->isEnabled());
    QVERIFY(!w->stHour->isEnabled());
    QVERIFY(!w->udSecond->isEnabled());
  }

  // A default settings file that exists but cannot be read still leaves the initial date,
  // time and enable states on show.
  void openWithUnreadableDefaultSettings() {
    const QString folder = winMain::SettingsFolderPath();
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(QDir(folder).filePath("default.dvs")));  // a folder: not readable text
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    winMain* w = Opened();
    QCOMPARE(w->stDate->text(), w->d.ShortDate());
    QCOMPARE(w->stHour->text().toInt(), w->d.Hour());
    QVERIFY(!w->stHour->isEnabled());
    QVERIFY(!w->pbGo->isEnabled());
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].text, QString("Error reading settings"));
  }

  // The open event makes the layout's size the minimum (240 narrower with the date columns
  // hidden) before it restores the stored size, each dimension only within those bounds.
  void openRestoresStoredSize_data() {
    QTest::addColumn<bool>("columns");
    QTest::addColumn<int>("dw");          // stored size against the layout's
    QTest::addColumn<int>("dh");
    QTest::addColumn<int>("shownDw");     // size after opening against the layout's
    QTest::addColumn<int>("shownDh");
    QTest::addColumn<int>("minDw");       // minimum width against the layout's width
    QTest::newRow("larger") << true << 50 << 20 << 50 << 20 << 0;
    QTest::newRow("narrower than the minimum") << true << -100 << 0 << 0 << 0 << 0;
    QTest::newRow("narrower, columns hidden") << false << -100 << 0 << -100 << 0 << -240;
    QTest::newRow("below the hidden minimum") << false << -241 << 0 << 0 << 0 << -240;
    QTest::newRow("shorter than the layout") << true << 30 << -1 << 30 << 0 << 0;
    QTest::newRow("nothing stored") << true << 0 << 0 << 0 << 0 << 0;
  }
  void openRestoresStoredSize() {
    QFETCH(bool, columns);
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(int, shownDw);
    QFETCH(int, shownDh);
    QFETCH(int, minDw);
    App* app = App::instance();
    const WindowSettings keepGeometry = app->Pref_WinMain;
    const bool keepColumns = app->Pref_ShowDateColumns;
    winMain* w = Fresh();
    const QSize layout = w->size();
    app->Pref_ShowDateColumns = columns;
    WindowSettings stored;   // -1 everywhere: nothing stored
    if (dw || dh) {
      stored.Width = layout.width() + dw;
      stored.Height = layout.height() + dh;
    }
    app->Pref_WinMain = stored;
    w->Open();
    app->Pref_WinMain = keepGeometry;
    app->Pref_ShowDateColumns = keepColumns;
    QCOMPARE(w->mMinWidth, layout.width());
    QCOMPARE(w->minimumWidth(), layout.width() + minDw);
    QCOMPARE(w->minimumHeight(), layout.height());
    QCOMPARE(w->size(), QSize(layout.width() + shownDw, layout.height() + shownDh));
  }

  // An inactive window draws its picture buttons disabled.
  void activation() {
    winMain* w = Opened();
    w->rbtnDateMode(0)->setChecked(true);
    QVERIFY(w->btnDate->isEnabled());
    w->Event_Deactivate();
    QVERIFY(w->btnDate->DisabledLook());
    QVERIFY(w->btnDelete->DisabledLook());
    w->Event_Activate();
    QVERIFY(!w->btnDate->DisabledLook());
    QVERIFY(w->btnDelete->DisabledLook());   // still disabled: the list is empty
  }

  // Remove and the Special commands: only with rows and while no worker runs.
  void listCommandEnabling_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("worker");   // "", "reader", "change"
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty list") << 0 << "" << false;
    QTest::newRow("rows, none selected") << 2 << "" << true;
    QTest::newRow("reading a drop") << 2 << "reader" << false;
    QTest::newRow("change run") << 2 << "change" << false;
  }
  void listCommandEnabling() {
    QFETCH(int, rows);
    QFETCH(QString, worker);
    QFETCH(bool, enabled);
    TempTree tree;
    const QString file = tree.File("a.txt", "a");
    winMain* w = Opened();
    MenuBar1::SetFrontWindowForTest(w);
    for (int i = 0; i < rows; ++i)
      w->fileModel()->AddItem(FolderItem(file), 0);
    bool release = false;
    if (worker == "reader")
      w->threadReadFolderItems.Run([&] { return Busy(&release, &w->Cancel); });
    else if (worker == "change")
      w->threadChangeDate.Run([&] { return Busy(&release, &w->Cancel); });
    QCOMPARE(w->AnyWorkerRunning(), !worker.isEmpty());

    MenuBar1* bar = MenuBar1::instance();
    bar->UpdateMenus();
    for (const QString& name : kListCommands)
      QCOMPARE(bar->item(name)->isEnabled(), enabled);
    QVERIFY(bar->item("FileLoadSettings")->isEnabled());

    // The commands themselves: "Update all" reaches the run start (its warning, answered
    // Cancel here) only while it is enabled; Remove with no row selected says so.
    Seams::Script script;
    script.msgBoxAnswers = {2};
    Seams::ScriptGuard guard(script);
    bar->Dispatch("SpecialUpDateAll");
    bar->Dispatch("EditClear");
    QStringList shown;
    for (const auto& box : script.msgBoxes)
      shown << (box.title.isEmpty() ? box.text : box.title);
    if (enabled)
      QCOMPARE(shown, QStringList({"Caution", "Please select item(s) first"}));
    else
      QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
    // Called directly while a worker runs, the handlers still start nothing.
    if (!worker.isEmpty()) {
      QVERIFY(w->SpecialBackDateAll_Action());
      QVERIFY(w->EditClear_Action());
      QVERIFY(script.msgBoxes.isEmpty());
    }
    QCOMPARE(w->fileModel()->ListCount(), rows);
    release = true;
    QTRY_VERIFY(!w->AnyWorkerRunning());
  }

  // "Go" is the window's default button: Return that no control takes presses it, which
  // starts a run (its warning answered Cancel here) only while the button is enabled.
  void returnPressesGo_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty list: Go disabled") << 0 << QStringList();
    QTest::newRow("a listed item") << 1 << QStringList({"Caution"});
  }
  void returnPressesGo() {
    QFETCH(int, rows);
    QFETCH(QStringList, shown);
    TempTree tree;
    winMain* w = Opened();
    for (int i = 0; i < rows; ++i)
      w->fileModel()->AddItem(FolderItem(tree.File("a.txt", "a")), 0);
    w->UpdateFileCount();
    QCOMPARE(w->pbGo->isEnabled(), rows > 0);
    Seams::Script script;
    script.msgBoxAnswers = {2};
    Seams::ScriptGuard guard(script);
    QTest::keyClick(w->chkFiles, Qt::Key_Return);
    QStringList titles;
    for (const auto& box : script.msgBoxes)
      titles << box.title;
    QCOMPARE(titles, shown);
    QVERIFY(!w->AnyWorkerRunning());
  }

  // Go stays the default button after it had the focus and after a run started by a click.
  void returnPressesGoAfterGoHadFocus_data() {
    QTest::addColumn<bool>("clickedRun");
    QTest::newRow("Go had the focus") << false;
    QTest::newRow("a run started by a click") << true;
  }
  void returnPressesGoAfterGoHadFocus() {
    QFETCH(bool, clickedRun);
    TempTree tree;
    winMain* w = Opened();
    w->fileModel()->AddItem(FolderItem(tree.File("a.txt", "a")), 0);
    w->UpdateFileCount();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    App::instance()->Pref_ShowWarning = true;
    Seams::Script script;
    script.msgBoxAnswers = {clickedRun ? 1 : 2, 2};
    Seams::ScriptGuard guard(script);
    QWidget* next = w->chkFiles;
    if (clickedRun) {
      QTest::mouseClick(w->pbGo, Qt::LeftButton);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->pbGo));
      QTRY_VERIFY_WITH_TIMEOUT(!w->AnyWorkerRunning(), 20000);
      QCOMPARE(script.msgBoxes.size(), 1);
      next = QApplication::focusWidget();   // the list, after the run
      QCOMPARE(next, static_cast<QWidget*>(w->lFiles));
    } else {
      w->pbGo->setFocus();
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->pbGo));
      w->chkFiles->setFocus();
    }
    QVERIFY(w->pbGo->isDefault());
    QTest::keyClick(next, Qt::Key_Return);
    QCOMPARE(script.msgBoxes.size(), clickedRun ? 2 : 1);
    QCOMPARE(script.msgBoxes.last().title, QStringLiteral("Caution"));
    QVERIFY(!w->AnyWorkerRunning());
  }

  void preferencesOpensAsSheet() {
    winMain* w = Opened();
    MenuBar1::SetFrontWindowForTest(w);
    QVERIFY(MenuBar1::instance()->Dispatch("FilePreferences"));
    winPrefs* prefs = winPrefs::existing();
    QVERIFY(prefs);
    QVERIFY(prefs->isVisible());
    QCOMPARE(prefs->windowModality(), Qt::WindowModal);
    prefs->close();
  }

  // Close Window while a worker runs: the worker stops at its next item, the geometry is
  // stored, nothing is left running.
  void closeWhileWorkerRuns() {
    winMain* w = Opened();
    MenuBar1::SetFrontWindowForTest(w);
    w->resize(w->width() + 40, w->height() + 30);
    bool release = false;
    w->threadReadFolderItems.Run([&] { return Busy(&release, &w->Cancel); });
    QVERIFY(w->AnyWorkerRunning());
    QVERIFY(MenuBar1::instance()->Dispatch("FileCloseWindow"));
    QVERIFY(!w->isVisible());
    QVERIFY(w->Cancel);
    QVERIFY(!w->AnyWorkerRunning());
    const WindowSettings stored = App::instance()->Pref_WinMain;
    QCOMPARE(stored.Width, w->width());
    QCOMPARE(stored.Height, w->height());
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainWindowWindow t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow_window.moc"
