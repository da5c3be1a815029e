// winMain.Run and the change thread in the real main window, offscreen, over real files.
#include "app/App.h"
#include "engine/ChangeEngine.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/UpDownArrows.h"
#include "mainwindow/winMain.h"
#include "controls/NumberField.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
Date At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::FromFields(y, mo, d, h, mi, s);
}
// A date as a table cell: wall-clock seconds.
struct Wall {
  qint64 secs = 0;
  Wall() = default;
  Wall(const Date& d) : secs(d.TotalSecondsExact()) {}
  operator Date() const { return Date::FromTotalSeconds(secs); }
};

// Reads folder into the list, or runs Go over it, and waits until the worker has ended.
bool ReadOrRunToEnd(winMain* w, bool read, const QString& folder) {
  if (read)
    w->GroupFiles_DropObject({FolderItem(folder)});
  else
    w->Run(RunKind::Apply);
  return QTest::qWaitFor([w] { return !w->AnyWorkerRunning(); }, 20000);
}
}  // namespace

// How a key is held: Qt's repeats, flagged; X11's release and press with one timestamp, unflagged,
// or the same without a timestamp; or the key let go and pressed again a millisecond later.
enum class Held { Flagged, Pairs, UntimedPairs, PressedAgain };

Q_DECLARE_METATYPE(Wall)
Q_DECLARE_METATYPE(Held)
Q_DECLARE_METATYPE(RunKind)
Q_DECLARE_METATYPE(DateTimeMode)

class TestMainwindowRun : public QObject {
  Q_OBJECT
  QTemporaryDir mDir;
  winMain* w = nullptr;
  int mSerial = 0;

  QString MakeFile(const QString& name, const Date& c, const Date& m) {
    const QString path = mDir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("x");
    f.close();
    FolderItem item(path);
    item.SetModificationDate(m);
    item.SetCreationDate(c);
    return path;
  }
  void List(const QStringList& paths) {
    w->fileModel()->Clear();
    for (const QString& p : paths) w->fileModel()->AddItem(FolderItem(p), 0);
    w->fileModel()->Flush();
    w->UpdateFileCount();
  }
  // Drops the item on the file list as the desktop does and waits for the read.
  void Drop(const QString& path) {
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(w->GroupFiles->width() / 2.0, 12);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &enter);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(QTest::qWaitFor([this] { return !w->threadReadFolderItems.IsRunning(); }, 20000));
  }
  void WaitForRun() {
    QTRY_VERIFY_WITH_TIMEOUT(!w->threadChangeDate.IsRunning(), 20000);
    QTest::qWait(1);  // the end message is posted to the event loop
  }
  // A run that yields after every item, with `watch` acting between the items.
  void RunWhileWatching(QTimer& watch, RunKind kind) {
    Worker::SetSliceMilliseconds(0);
    watch.start();
    w->Run(kind);
    WaitForRun();
    watch.stop();
    Worker::SetSliceMilliseconds(10);
  }
  // Both dates, the time part only: one hour later.
  void OneHourLater() {
    w->chkCreationDate->setChecked(true);
    w->chkModificationDate->setChecked(true);
    w->chkDate->setChecked(false);
    w->ChkTime->setChecked(true);
    w->rbtnTimeMode(DateTimeMode::Offset)->setChecked(true);
    w->dd.SetHMS(1, 0, 0);
    w->ddSign = 1;
  }
  // Whether a run made by QuickRunFiles has reached the file.
  static bool Changed(const QString& path) {
    return FolderItem(path).ModificationDate().SQLDateTime() == At(2011, 1, 1, 1, 0, 0).SQLDateTime();
  }
  // A fake clock for quick and held presses, with a 400 ms double-click interval. It only goes
  // forward, from test to test too: the window keeps its last press.
  class PressClock {
  public:
    PressClock() {
      sMicros += 10'000'000;
      QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
      Clock::SetMicrosecondsSource([] { return sMicros; });
    }
    ~PressClock() {
      QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
      Clock::SetMicrosecondsSource({});
      Worker::SetSliceMilliseconds(10);
      App::instance()->Pref_ShowWarning = false;
    }
    void Advance(int ms) const { sMicros += qint64(ms) * 1000; }
    // A key event's timestamp, as a window system gives it.
    ulong Milliseconds() const { return ulong(sMicros / 1000); }

  private:
    static inline qint64 sMicros = 1'000'000'000'000;
  };
  // 300 files in folder, listed or not (for a read of the folder), both dates set to go one
  // hour later with no Caution box, and the window shown and active.
  QStringList QuickRunFiles(const QString& folder, bool listed) {
    [&] { QVERIFY(QDir().mkpath(folder)); }();
    QStringList paths;
    for (int i = 0; i < 300; ++i)
      paths << MakeFile(QString("%1/f%2").arg(QFileInfo(folder).fileName()).arg(i, 3, 10, QChar('0')),
                        At(2010, 1, 1), At(2011, 1, 1));
    w->chkContents->setChecked(true);
    if (listed) List(paths);
    else w->fileModel()->Clear();
    OneHourLater();
    App::instance()->Pref_ShowWarning = false;
    w->show();
    w->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(w)); }();
    return paths;
  }

private slots:
  void initTestCase() {
    QVERIFY(mDir.isValid());
    w = winMain::instance();
    w->Open();
  }

  void init() {
    App::instance()->Pref_ShowWarning = true;
    // Presses here come as fast as a test makes them; quick presses have a test of their own.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
  }

  void caution_data() {
    QTest::addColumn<RunKind>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("middle");
    QTest::newRow("Go, one row named as plain text") << RunKind::Apply << 1 << true
        << "You are about to change the creation and modification date of \"<b>x&amp;y<br>.txt\". ";
    QTest::newRow("Go, modification only") << RunKind::Apply << 3 << false
        << "You are about to change the modification date of 3 items. ";
    QTest::newRow("FoldersToNewest") << RunKind::FoldersToNewest << 2 << true
        << "You are about to change the modification date of all the folders in the file list. ";
    QTest::newRow("SetCreationToModification") << RunKind::SetCreationToModification << 2
        << true << "You are about to change the creation date of 2 items. ";
  }

  void caution() {
    QFETCH(RunKind, mode);
    QFETCH(int, rows);
    QFETCH(bool, creation);
    QFETCH(QString, middle);
    QStringList paths;
    for (int i = 0; i < rows; ++i)
      paths << MakeFile(i == 0 ? "<b>x&amp;y<br>.txt" : QString("c%1").arg(++mSerial),
                        At(2010, 1, 1), At(2011, 1, 1));
    List(paths);
    w->chkCreationDate->setChecked(creation);
    w->chkModificationDate->setChecked(true);
    w->chkDate->setChecked(false);
    const RunKind before = RunKind(77);
    w->RunMode = before;

    Seams::Script script;
    script.msgBoxAnswers = {MsgCancel};
    Seams::ScriptGuard guard(script);
    w->Run(mode);

    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].title, QStringLiteral("Caution"));
    QCOMPARE(script.msgBoxes[0].code, 305);
    QCOMPARE(script.msgBoxes[0].text, "This operation can not be undone!\n\n" + middle +
                                          "\n\nAre you sure you want to proceed?");
    // Cancelled: no run, the previous run kind stays.
    QVERIFY(!w->threadChangeDate.IsRunning());
    QCOMPARE(w->RunMode, before);
    QCOMPARE(FolderItem(paths[0]).ModificationDate().SQLDateTime(), At(2011, 1, 1).SQLDateTime());
  }

  void typedDateCheckedOnlyForGo_data() {
    QTest::addColumn<RunKind>("mode");
    QTest::addColumn<bool>("date");
    QTest::addColumn<DateTimeMode>("dateMode");
    QTest::addColumn<QString>("title");   // of the one message shown
    const DateTimeMode absolute = DateTimeMode::Absolute;
    QTest::newRow("Go, absolute date: refused, no confirmation")
        << RunKind::Apply << true << absolute << "Error";
    QTest::newRow("Go, date unticked") << RunKind::Apply << false << absolute << "Caution";
    QTest::newRow("Go, date offset")
        << RunKind::Apply << true << DateTimeMode::Offset << "Caution";
    QTest::newRow("Go, current system date")
        << RunKind::Apply << true << DateTimeMode::CurrentSystem << "Caution";
    QTest::newRow("a Special command does not look at the typed date")
        << RunKind::UpDateAll << true << absolute << "Caution";
  }

  void typedDateCheckedOnlyForGo() {
    QFETCH(RunKind, mode);
    QFETCH(bool, date);
    QFETCH(DateTimeMode, dateMode);
    QFETCH(QString, title);
    List({MakeFile(QString("typed%1").arg(++mSerial), At(2010, 1, 1), At(2011, 1, 1))});
    w->chkDate->setChecked(date);
    w->rbtnDateMode(dateMode)->setChecked(true);
    w->stDate->setText("not a date");

    Seams::Script script;
    script.msgBoxAnswers = {MsgCancel, MsgCancel};
    Seams::ScriptGuard guard(script);
    w->Run(mode);
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].title, title);
    QVERIFY(!w->threadChangeDate.IsRunning());
  }

  void warningOffStartsAtOnce() {
    const QString path = MakeFile("nowarn", At(2010, 1, 1), At(2011, 1, 1));
    List({path});
    OneHourLater();
    App::instance()->Pref_ShowWarning = false;
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    const Date before = Date();
    w->Run(RunKind::Apply);
    QVERIFY(w->threadChangeDate.IsRunning());
    QCOMPARE(w->RunMode, RunKind::Apply);
    QVERIFY(w->dNow >= before);
    WaitForRun();
    QVERIFY(script.msgBoxes.isEmpty());
    QCOMPARE(FolderItem(path).ModificationDate().SQLDateTime(),
             At(2011, 1, 1, 1, 0, 0).SQLDateTime());
    QCOMPARE(w->fileModel()->Cell(0, FileListModel::ModifiedColumn),
             At(2011, 1, 1, 1, 0, 0).SQLDateTime());
  }

  void cancelAfterRowFive() {
    QStringList paths;
    for (int i = 0; i < 10; ++i) paths << MakeFile(QString("r%1").arg(i), At(2010, 1, 1), At(2011, 1, 1));
    List(paths);
    OneHourLater();
    w->lFiles->clearSelection();

    // The click on Cancel is handled in a yield once row 5 is done, as a user's click would be:
    // a timer that looks at every turn of the event loop sees row 5's file changed. Under load
    // the click may come a row later; what matters is that nothing is written after it.
    const QString changed = At(2011, 1, 1, 1, 0, 0).SQLDateTime();
    QString captionDuringRun;
    bool groupsEnabledDuringRun = true;
    bool firstRowDrawnSelected = false;
    bool clicked = false;
    int changedAtClick = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (clicked || !w->threadChangeDate.IsRunning()) return;
      if (FolderItem(paths[5]).ModificationDate().SQLDateTime() != changed) return;
      captionDuringRun = w->pbGo->text();
      groupsEnabledDuringRun = w->GroupFiles->isEnabled();
      firstRowDrawnSelected = w->lFiles->RunSelected(0);
      while (changedAtClick < paths.size() &&
             FolderItem(paths[changedAtClick]).ModificationDate().SQLDateTime() == changed)
        ++changedAtClick;
      clicked = true;
      w->pbGo->click();
    });
    Worker::SetSliceMilliseconds(0);
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    watch.start();
    w->pbGo->setEnabled(true);
    w->pbGo->click();
    WaitForRun();
    watch.stop();
    Worker::SetSliceMilliseconds(10);

    QVERIFY(clicked);
    QCOMPARE(captionDuringRun, QStringLiteral("Cancel"));
    QVERIFY(!groupsEnabledDuringRun);
    // The list draws the run's rows as selected while it works, then the selection holds them.
    QVERIFY(firstRowDrawnSelected);
    QVERIFY(!w->lFiles->RunSelected(0));
    QVERIFY2(changedAtClick >= 6 && changedAtClick < 10, qPrintable(QString::number(changedAtClick)));
    QList<int> done;
    for (int i = 0; i < 10; ++i) {
      QCOMPARE(FolderItem(paths[i]).ModificationDate().SQLDateTime(),
               (i < changedAtClick ? At(2011, 1, 1, 1, 0, 0) : At(2011, 1, 1)).SQLDateTime());
      if (i < changedAtClick) done << i;
    }
    QCOMPARE(w->lFiles->SelectedRows(), done);
    QCOMPARE(w->pbGo->text(), QStringLiteral("Go"));
    QVERIFY(w->GroupFiles->isEnabled() && w->GroupNewDate->isEnabled());
    QVERIFY(!w->prProg->isVisible());
    QCOMPARE(script.msgBoxes.size(), 1);  // the confirmation only
  }

  // A Special command runs even while Go is disabled (no date part ticked); its Cancel must
  // still be usable.
  void specialRunCanBeCancelled() {
    QStringList paths;
    for (int i = 0; i < 10; ++i) paths << MakeFile(QString("s%1").arg(i), At(2010, 1, 1), At(2011, 1, i + 1));
    List(paths);
    w->chkDate->setChecked(false);
    w->ChkTime->setChecked(false);
    QVERIFY(!w->pbGo->isEnabled());
    App::instance()->Pref_ShowWarning = false;
    Worker::SetSliceMilliseconds(0);
    w->Run(RunKind::UpDateAll);
    QTRY_COMPARE(w->pbGo->text(), QStringLiteral("Cancel"));
    QVERIFY(w->pbGo->isEnabled());
    w->pbGo->click();
    WaitForRun();
    Worker::SetSliceMilliseconds(10);
    QCOMPARE(w->pbGo->text(), QStringLiteral("Go"));
    QVERIFY(!w->pbGo->isEnabled());  // the enable rules again: no date part ticked
    // Cancelled before the end: the last file keeps its own date.
    QCOMPARE(FolderItem(paths.last()).ModificationDate().SQLDateTime(), At(2011, 1, 10).SQLDateTime());
    w->chkDate->setChecked(true);
    w->ChkTime->setChecked(true);
  }

  // While a run yields, the user loads a settings file, types offsets, clicks arrows and drops
  // a date on "New date:". None of it reaches the run: every item ends with the values that
  // were confirmed; the window keeps the new ones for the next run.
  void runKeepsTheConfirmedValues_data() {
    QTest::addColumn<DateTimeMode>("mode");   // date mode and time mode
    QTest::addColumn<Wall>("newC");
    QTest::addColumn<Wall>("newM");
    QTest::newRow("absolute date and time")
        << DateTimeMode::Absolute << Wall(At(2020, 1, 1)) << Wall(At(2020, 1, 1));
    // +1 day, +1 month, +1 year, +01:00:00 from 2010-01-01 00:00 and 2011-06-15 12:00.
    QTest::newRow("offsets") << DateTimeMode::Offset << Wall(At(2011, 2, 2, 1, 0, 0))
                             << Wall(At(2012, 7, 16, 13, 0, 0));
  }
  void runKeepsTheConfirmedValues() {
    QFETCH(DateTimeMode, mode);
    QFETCH(Wall, newC);
    QFETCH(Wall, newM);
    const int n = 2000;
    QStringList paths;
    for (int i = 0; i < n; ++i)
      paths << MakeFile(QString("keep%1-%2").arg(int(mode)).arg(i), At(2010, 1, 1), At(2011, 6, 15, 12));
    List(paths);
    const QString dropped =
        MakeFile(QString("dropped%1").arg(int(mode)), At(1980, 1, 1), At(1981, 2, 3, 4, 5, 6));
    const QString settings = mDir.filePath(QString("during%1.dvs").arg(int(mode)));
    QFile f(settings);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Files=true\nFolders=true\nAliases=true\nHidden=true\nContents=true\n"
            "CreationDate=true\nModificationDate=true\nDate=true\nDateMode=2\n"
            "DateValue=1999/09/09\nDateOffset=-7\nMonthOffset=5\nYearOffset=-3\nTime=true\n"
            "TimeMode=2\nTimeValue=09:09:09\nTimeOffset=-5400");
    f.close();

    // The confirmed values.
    w->chkCreationDate->setChecked(true);
    w->chkModificationDate->setChecked(true);
    w->chkDate->setChecked(true);
    w->ChkTime->setChecked(true);
    w->rbtnDateMode(mode)->setChecked(true);
    w->rbtnTimeMode(mode)->setChecked(true);
    w->d = At(2020, 1, 1);
    w->UpdateDate();
    w->UpdateTime();
    w->dDay = w->dMonth = w->dYear = 1;
    w->UpdateDateOffset();
    w->dd.SetHMS(1, 0, 0);
    w->ddSign = 1;
    w->UpdateTimeOffset();

    // One change of the window at each turn of the event loop once the run has begun.
    auto drop = [&] {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(dropped)});
      w->GroupNewDate_DropObject(&data);
    };
    const QList<std::function<void()>> changes = {
        [&] { QVERIFY(w->LoadSettings(FolderItem(settings))); },
        [&] {
          w->stDay->setText("12");
          w->stMonth->setText("-9");
          w->stYear->setText("40");
        },
        [&] {
          emit w->udDay->Up();
          emit w->udMonth->Down();
          emit w->udYear->Up();
          emit w->udHour->Up();
          emit w->udMinute->Down();
          emit w->udHour1->Up();
          emit w->udPosNeg1->Up();
        },
        drop,
    };
    int next = 0, doneAtLast = -1;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (next >= changes.size() || !w->threadChangeDate.IsRunning()) return;
      if (FolderItem(paths[0]).ModificationDate().SQLDateTime() != Date(newM).SQLDateTime()) return;
      changes[next++]();
      if (next == changes.size())
        doneAtLast = int(std::count_if(paths.begin(), paths.end(), [&](const QString& p) {
          return FolderItem(p).ModificationDate().SQLDateTime() == Date(newM).SQLDateTime();
        }));
    });
    Seams::Script script;
    script.msgBoxAnswers = {MsgOK};
    Seams::ScriptGuard guard(script);
    RunWhileWatching(watch, RunKind::Apply);

    QCOMPARE(next, int(changes.size()));
    QVERIFY2(doneAtLast > 0 && doneAtLast < n, qPrintable(QString::number(doneAtLast)));
    QCOMPARE(script.msgBoxes.size(), 1);   // the confirmation only: nothing was refused
    int wrong = 0;
    for (const QString& p : paths) {
      const FolderItem item(p);
      if (item.CreationDate().SQLDateTime() != Date(newC).SQLDateTime() ||
          item.ModificationDate().SQLDateTime() != Date(newM).SQLDateTime())
        ++wrong;
    }
    QCOMPARE(wrong, 0);
    QCOMPARE(w->lFiles->SelectedRows().size(), qsizetype(n));
    // The window holds what was done during the run, for the next one.
    QCOMPARE(w->d.SQLDateTime(), At(1981, 2, 3, 4, 5, 6).SQLDateTime());
    QCOMPARE(w->dDay, 13);
    QCOMPARE(w->dMonth, -10);
    QCOMPARE(w->dYear, 41);
    QCOMPARE(w->dd.Hour(), 2);
    QCOMPARE(w->ddSign, 1);
    QVERIFY(w->rbtnDateMode(DateTimeMode::Absolute)->isChecked());
  }

  // Whatever path re-applies the enable rules while a worker runs, Go stays the enabled
  // Cancel button, so Escape still stops the work; once it ends the rules decide again.
  void cancelStaysUsable_data() {
    QTest::addColumn<bool>("read");       // the reader, else a change run
    QTest::addColumn<bool>("document");   // opened from the desktop, else Load Settings
    QTest::addColumn<QByteArray>("text");
    const QByteArray noDates = "CreationDate=false\nModificationDate=false";
    const QByteArray noKinds = "Files=false\nFolders=false\nAliases=false";
    QTest::newRow("run, settings without dates") << false << false << noDates;
    QTest::newRow("run, document without dates") << false << true << noDates;
    QTest::newRow("read, settings without item kinds") << true << false << noKinds;
    QTest::newRow("read, document without item kinds") << true << true << noKinds;
  }
  void cancelStaysUsable() {
    QFETCH(bool, read);
    QFETCH(bool, document);
    QFETCH(QByteArray, text);
    const int n = 300;
    const QString folder = mDir.filePath(QString("cancel%1").arg(++mSerial));
    QVERIFY(QDir().mkpath(folder));
    QStringList paths;
    for (int i = 0; i < n; ++i)
      paths << MakeFile(QString("%1/f%2").arg(QFileInfo(folder).fileName()).arg(i), At(2010, 1, 1),
                        At(2011, 1, 1));
    const QString settings = mDir.filePath(QString("cancel%1.dvs").arg(mSerial));
    QFile f(settings);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    w->chkContents->setChecked(true);
    if (read) w->fileModel()->Clear(); else List(paths);
    OneHourLater();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    bool loaded = false, goUsable = false, escaped = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!w->AnyWorkerRunning() || w->pbGo->text() != "Cancel") return;
      if (!loaded) {
        loaded = true;
        if (document)
          App::instance()->Event_OpenDocument(FolderItem(settings));
        else
          QVERIFY(w->LoadSettings(FolderItem(settings)));
        goUsable = w->pbGo->isEnabled();
      } else if (!escaped) {
        escaped = true;
        QTest::keyClick(w, Qt::Key_Escape);
        watch.stop();
      }
    });
    Worker::SetSliceMilliseconds(0);
    App::instance()->Pref_ShowWarning = false;
    watch.start();
    QVERIFY(ReadOrRunToEnd(w, read, folder));
    watch.stop();
    Worker::SetSliceMilliseconds(10);

    QVERIFY(loaded && escaped);
    QVERIFY(goUsable);
    QVERIFY(w->Cancel);
    // Stopped early: the work did not reach the last file.
    if (read)
      QVERIFY(w->fileModel()->ListCount() < n);
    else
      QCOMPARE(FolderItem(paths.last()).ModificationDate().SQLDateTime(),
               At(2011, 1, 1).SQLDateTime());
    QCOMPARE(w->pbGo->text(), QStringLiteral("Go"));
    QVERIFY(!w->pbGo->isEnabled());   // the loaded choices leave nothing to do
    for (QCheckBox* c : {w->chkFiles, w->chkFolders, w->chkAliases, w->chkCreationDate,
                         w->chkModificationDate})
      c->setChecked(true);
    QVERIFY(w->pbGo->isEnabled() || w->fileModel()->ListCount() == 0);
  }

  // Quick presses on Go/Cancel. A press that would start a run does nothing within the
  // double-click interval of the button's press before it, taken or not, whatever the button
  // reads by then: the work ends and the caption turns back to Go before the second click of a
  // double click on Cancel comes. A press after a pause acts again. Times are the fake clock's,
  // 250 ms between quick presses, with a 400 ms interval.
  void quickPressesDoNothing_data() {
    QTest::addColumn<bool>("read");   // the reader, else a change run
    QTest::addColumn<bool>("keys");   // Escape for Cancel, Return for Go; else clicks
    QTest::addColumn<int>("quick");   // presses after the first, each 250 ms after the one before
    QTest::newRow("run, double click on Cancel") << false << false << 1;
    QTest::newRow("read, double click on Cancel") << true << false << 1;
    QTest::newRow("run, Escape then Return") << false << true << 1;
    QTest::newRow("run, triple click on Cancel") << false << false << 2;
    QTest::newRow("read, triple click on Cancel") << true << false << 2;
  }
  void quickPressesDoNothing() {
    QFETCH(bool, read);
    QFETCH(bool, keys);
    QFETCH(int, quick);
    const PressClock clock;
    const QString folder = mDir.filePath(QString("double%1").arg(++mSerial));
    const QStringList paths = QuickRunFiles(folder, !read);
    auto press = [&](bool cancel) {
      if (keys)
        QTest::keyClick(w, cancel ? Qt::Key_Escape : Qt::Key_Return);
      else
        w->pbGo->click();
    };

    bool cancelled = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (cancelled || !w->AnyWorkerRunning() || w->pbGo->text() != "Cancel") return;
      if (read ? w->fileModel()->ListCount() < 10 : !Changed(paths[5])) return;
      press(true);
      cancelled = true;
    });
    Worker::SetSliceMilliseconds(0);
    watch.start();
    QVERIFY(ReadOrRunToEnd(w, read, folder));
    QTRY_COMPARE(w->pbGo->text(), QStringLiteral("Go"));
    watch.stop();
    QVERIFY(cancelled);

    // The work stopped early; the last row is one it never reached.
    FileListModel* m = w->fileModel();
    QVERIFY(m->ListCount() > 0);
    const QString last = m->RowTag(m->LastIndex()).AbsolutePath();
    const qint64 before = FolderItem(last).ModificationDate().ToUnixTime();
    if (!read) QCOMPARE(last, paths.last());
    if (!read) QVERIFY(!Changed(last));
    QVERIFY(w->pbGo->isEnabled());

    for (int i = 0; i < quick; ++i) {
      clock.Advance(250);
      press(false);
    }
    QVERIFY(!w->threadChangeDate.IsRunning());
    QCOMPARE(FolderItem(last).ModificationDate().ToUnixTime(), before);

    clock.Advance(401);
    press(false);
    QVERIFY(w->threadChangeDate.IsRunning());
    WaitForRun();
    QCOMPARE(FolderItem(last).ModificationDate().ToUnixTime(), before + 3600);
  }

  // Presses on Cancel after a click on Go. Within the double-click interval of that click they
  // do nothing, so the second click of a double click on Go is no Cancel; any later press
  // cancels, however fast the clicks come, and those after the run has stopped start nothing.
  void quickPressesAfterGo_data() {
    QTest::addColumn<int>("clicks");     // each 250 ms after the one before, from 250 ms after Go
    QTest::addColumn<int>("cancelAt");   // the click that cancels; 0: none, the run goes on
    QTest::newRow("double click on Go") << 1 << 0;
    QTest::newRow("Cancel clicked 8 times 250 ms apart from 250 ms after Go") << 8 << 2;
  }
  void quickPressesAfterGo() {
    QFETCH(int, clicks);
    QFETCH(int, cancelAt);
    const PressClock clock;
    const QStringList paths =
        QuickRunFiles(mDir.filePath(QString("double%1").arg(++mSerial)), true);
    // The clicks up to the one that should cancel come one a turn of the event loop while the
    // run works; the rest come once it has stopped, as they would 250 ms apart.
    int clicked = 0;
    bool cancelledThen = false;
    auto click = [&] {
      clock.Advance(250);
      w->pbGo->click();
      if (++clicked == cancelAt) cancelledThen = w->Cancel;
      else if (clicked < cancelAt) QVERIFY(!w->Cancel);
    };
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (clicked < (cancelAt > 0 ? cancelAt : clicks) && Changed(paths[5])) click();
    });
    Worker::SetSliceMilliseconds(0);
    watch.start();
    w->pbGo->click();
    QVERIFY(w->threadChangeDate.IsRunning());
    WaitForRun();
    watch.stop();
    QCOMPARE(clicked, cancelAt > 0 ? cancelAt : clicks);
    while (clicked < clicks) {
      click();
      QVERIFY(!w->threadChangeDate.IsRunning());
    }
    QCOMPARE(w->Cancel, cancelAt > 0);
    QCOMPARE(cancelledThen, cancelAt > 0);
    QCOMPARE(Changed(paths.last()), cancelAt == 0);
  }

  // A key held down presses a button once: its repeats (the first 660 ms after the press, then
  // one every 40 ms, as X sends them by default) press nothing, whether they reach Go, the
  // window's default-button handling, the Escape shortcut or a box the first press brought up.
  // They come flagged, or as X11 sends them when Qt has not seen the press behind the release:
  // a release and a press with one timestamp, and no flag. Two real presses stay two presses.
  void heldKeysPressOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("where");  // go, window, box; end: held on past the run it cancelled
    QTest::addColumn<Held>("held");
    QTest::addColumn<bool>("cancels");   // what comes after the first press cancels the run
    const int ret = Qt::Key_Return, esc = Qt::Key_Escape;
    QTest::newRow("Return on a focused Go during a run") << ret << "go" << Held::Flagged << false;
    QTest::newRow("Return in the window during a run") << ret << "window" << Held::Flagged << false;
    QTest::newRow("Escape from just after Go") << esc << "window" << Held::Flagged << false;
    QTest::newRow("Return on the Caution box") << ret << "box" << Held::Flagged << false;
    // The box came up from a click while Escape was held: only repeats reach it.
    QTest::newRow("Escape on the Caution box") << esc << "box" << Held::Flagged << false;

    QTest::newRow("X11: Return on a focused Go during a run") << ret << "go" << Held::Pairs << false;
    QTest::newRow("X11: Return held on past the run it cancelled") << ret << "end" << Held::Pairs
                                                                  << true;
    QTest::newRow("X11: keypad Enter in the window during a run")
        << int(Qt::Key_Enter) << "window" << Held::Pairs << false;
    QTest::newRow("X11: Escape from just after Go") << esc << "window" << Held::Pairs << false;
    QTest::newRow("X11: Space on Go") << int(Qt::Key_Space) << "go" << Held::Pairs << false;
    QTest::newRow("X11: Return on the Caution box") << ret << "box" << Held::Pairs << false;
    QTest::newRow("X11: Escape on the Caution box") << esc << "box" << Held::Pairs << false;

    QTest::newRow("Return let go and pressed again 1 ms later") << ret << "window"
                                                                << Held::PressedAgain << true;
    QTest::newRow("pairs without a timestamp") << ret << "window" << Held::UntimedPairs << true;
  }
  void heldKeysPressOnce() {
    QFETCH(int, key);
    QFETCH(QString, where);
    QFETCH(Held, held);
    QFETCH(bool, cancels);
    const PressClock clock;
    const QStringList paths =
        QuickRunFiles(mDir.filePath(QString("held%1").arg(++mSerial)), true);
    // Through the window system, as a keyboard sends them: the focus window's shortcuts first,
    // then its focus widget and up to the window.
    auto send = [&](int k, QEvent::Type type, bool flagged = false) {
      // The focus moves first, as the window system tells of it before the key. Between a box
      // closing and the main window's activation no window has the focus.
      QWindowSystemInterface::flushWindowSystemEvents();
      QWindow* window = QGuiApplication::focusWindow();
      if (!window) window = w->windowHandle();
      const ulong time = held == Held::UntimedPairs ? 0 : clock.Milliseconds();
      const auto mods = k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
      const QString text = k == Qt::Key_Escape ? "\x1b" : k == Qt::Key_Space ? " " : "\r";
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
          window, time, type, k, mods, text, flagged);
      QCoreApplication::processEvents();
    };
    int repeats = 0;
    auto repeat = [&] {
      clock.Advance(repeats++ == 0 ? 660 : 40);
      if (held != Held::Flagged) send(key, QEvent::KeyRelease);
      if (held == Held::PressedAgain) clock.Advance(1);
      send(key, QEvent::KeyPress, held == Held::Flagged);
    };
    const int count = held == Held::PressedAgain ? 1 : 20;
    int clicks = 0;
    const QObject counting;  // the count ends with this test
    connect(w->pbGo, &QPushButton::clicked, &counting, [&] { ++clicks; });
    if (where == "go") w->pbGo->setFocus();
    else w->setFocus();

    if (where == "box") {
      App::instance()->Pref_ShowWarning = true;
      bool stayed = false;
      QTimer::singleShot(0, this, [&] {
        const QPointer<QWidget> box = QApplication::activeModalWidget();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        while (repeats < count && box && box->isVisible()) repeat();
        stayed = box && box->isVisible();
        if (!stayed) return;
        // Let go, then a new press answers it: Cancel either way.
        clock.Advance(20);
        send(key, QEvent::KeyRelease);
        clock.Advance(200);
        send(key, QEvent::KeyPress);
      });
      if (key == Qt::Key_Return) send(key, QEvent::KeyPress);
      else w->pbGo->click();
      QVERIFY(stayed);
      QVERIFY(!QApplication::activeModalWidget());
      QVERIFY(!w->threadChangeDate.IsRunning());
      QVERIFY(!Changed(paths.first()));
      return;
    }

    QTimer watch;
    watch.setInterval(0);
    bool cancelPressed = false;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!Changed(paths[5])) return;
      if (where == "end") {
        // A press long after the click on Go cancels; the key stays down past the run's end.
        if (!cancelPressed) {
          clock.Advance(500);
          send(key, QEvent::KeyPress);
          cancelPressed = true;
        }
      } else if (repeats < count) {
        repeat();
      }
    });
    Worker::SetSliceMilliseconds(0);
    watch.start();
    int pressed = 1;
    if (where == "end") {
      w->pbGo->click();
    } else {
      // Escape's first press comes too soon after Go to cancel; its repeats come later.
      if (key == Qt::Key_Escape) {
        send(Qt::Key_Return, QEvent::KeyPress);
        clock.Advance(100);
        ++pressed;
      }
      send(key, QEvent::KeyPress);
      // Space clicks when it is let go: the release of the first pair starts the run.
      if (key == Qt::Key_Space) repeat();
    }
    QVERIFY(w->threadChangeDate.IsRunning());
    WaitForRun();
    watch.stop();
    if (where == "end") {
      QVERIFY(cancelPressed);
      ++pressed;
      QCOMPARE(QApplication::focusWidget(), w->lFiles);
      while (repeats < count) {
        repeat();
        QVERIFY(!w->threadChangeDate.IsRunning());
      }
    }
    clock.Advance(30);
    send(key, QEvent::KeyRelease);
    // A run that one of them cancelled may end before all have come.
    QVERIFY(repeats > 0);
    if (!cancels || where == "end") QCOMPARE(repeats, count);
    QCOMPARE(w->Cancel, cancels);
    QCOMPARE(Changed(paths.last()), !cancels);
    if (!cancels || where == "end") QCOMPARE(clicks, pressed);
  }

  // The rows a run selects stay one block of the selection however often the list is brought
  // up to date during the run: a block per update would leave every painted cell asking
  // thousands of them.
  void runSelectsItsRowsAsOneBlock() {
    QStringList paths;
    for (int i = 0; i < 150; ++i)
      paths << MakeFile(QString("b%1").arg(i), At(2010, 1, 1), At(2011, 1, 1));
    List(paths);
    OneHourLater();
    App::instance()->Pref_ShowWarning = false;
    // Once every 30 rows a turn of the event loop takes a while, so the list is brought up to
    // date several times during the run.
    const QString changed = At(2011, 1, 1, 1, 0, 0).SQLDateTime();
    int pauses = 0;
    QTimer slow;
    slow.setInterval(0);
    connect(&slow, &QTimer::timeout, this, [&] {
      const int next = 30 * (pauses + 1);
      if (pauses < 3 && FolderItem(paths[next]).ModificationDate().SQLDateTime() == changed) {
        ++pauses;
        QTest::qSleep(ChangeEngine::ShowIntervalMs + 5);   // longer than the list's update interval
      }
    });
    RunWhileWatching(slow, RunKind::Apply);
    QCOMPARE(pauses, 3);
    QCOMPARE(w->lFiles->SelCount(), paths.size());
    // Row 0, made current at the start, and the run's block.
    QVERIFY(w->lFiles->selectionModel()->selection().size() <= 2);
    QCOMPARE(w->fileModel()->Cell(149, FileListModel::ModifiedColumn), changed);
    for (const QString& p : paths) QFile::remove(p);
  }

  // A folder dropped twice: the second row of its first file lies far below the rows shown,
  // so that row's creation date is still to be read when the run changes the file through the
  // first row, and Cancel stops the run before it reaches the second: that row shows the dates
  // the file had together, never its old modification date beside its new creation date.
  void unreadCreationDateOfAnItemDroppedTwice() {
    const QString folder = mDir.filePath("twice");
    QVERIFY(QDir().mkpath(folder));
    const QString file = MakeFile("twice/a", At(2010, 1, 1), At(2011, 1, 1));
    for (int i = 0; i < 200; ++i)
      MakeFile(QString("twice/u%1").arg(i, 3, 10, QChar('0')), At(2010, 1, 1), At(2011, 1, 1));
    w->fileModel()->Clear();
    Drop(folder);
    Drop(folder);
    FileListModel* m = w->fileModel();
    QCOMPARE(m->ListCount(), 404);
    const int second = 203;
    QCOMPARE(m->RowTag(second).AbsolutePath(), file);
    QVERIFY(m->CreationUnreadShared(second));
    OneHourLater();
    App::instance()->Pref_ShowWarning = false;
    const QString changed = At(2011, 1, 1, 1, 0, 0).SQLDateTime();
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (w->threadChangeDate.IsRunning() && w->pbGo->text() == QStringLiteral("Cancel") &&
          FolderItem(file).ModificationDate().SQLDateTime() == changed)
        w->pbGo->click();
    });
    RunWhileWatching(watch, RunKind::Apply);
    QCOMPARE(m->Cell(1, FileListModel::ModifiedColumn), changed);
    QCOMPARE(m->Cell(1, FileListModel::CreatedColumn), At(2010, 1, 1, 1, 0, 0).SQLDateTime());
    QCOMPARE(FolderItem(folder + "/u199").ModificationDate().SQLDateTime(), At(2011, 1, 1).SQLDateTime());
    QCOMPARE(m->Cell(second, FileListModel::ModifiedColumn), At(2011, 1, 1).SQLDateTime());
    QCOMPARE(m->Cell(second, FileListModel::CreatedColumn), At(2010, 1, 1).SQLDateTime());
    QDir(folder).removeRecursively();
  }

  // A refused item and a link that takes the modification date but keeps no creation date:
  // both named in one plain message at the end.
  // Folders to newest over folders listed each with its file: every folder row ends selected,
  // the files not, hundreds of scattered rows.
  void foldersToNewestSelectsEveryFolderRow() {
    QStringList paths;
    QList<int> folderRows;
    for (int i = 0; i < 300; ++i) {
      const QString folder = QString("fn%1").arg(i, 3, 10, QChar('0'));
      QVERIFY(QDir(mDir.path()).mkpath(folder));
      folderRows << int(paths.size());
      paths << mDir.filePath(folder);
      paths << MakeFile(folder + "/f", At(2010, 1, 1), At(2011, 1, 1 + i % 28));
    }
    List(paths);
    App::instance()->Pref_ShowWarning = false;
    w->Run(RunKind::FoldersToNewest);
    WaitForRun();
    QCOMPARE(w->lFiles->SelectedRows(), folderRows);
    QCOMPARE(FolderItem(paths[0]).ModificationDate().SQLDateTime(), At(2011, 1, 1).SQLDateTime());
    QCOMPARE(w->fileModel()->Cell(598, FileListModel::ModifiedColumn),
             At(2011, 1, 1 + 299 % 28).SQLDateTime());
    for (const QString& p : paths) QFile::remove(p);
    for (int r : folderRows) QDir().rmdir(paths[r]);
  }

  void refusedItemReportedAtTheEnd() {
    const QString good = MakeFile("good", At(2010, 1, 1), At(2011, 1, 1));
    const QString bad = MakeFile("bad", At(2010, 1, 1), At(2011, 1, 1));
    const QString link = mDir.filePath("link <i>");
    QVERIFY(::symlink("good", QFile::encodeName(link).constData()) == 0);
    List({good, bad, link});
    OneHourLater();
    w->lFiles->clearSelection();
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    FolderItemSeams::SetWriteFault([&](const QString& path, bool) { return path == bad ? EIO : 0; });
    w->Run(RunKind::Apply);
    WaitForRun();
    FolderItemSeams::SetWriteFault({});

    QCOMPARE(w->lFiles->SelectedRows(), (QList<int>{0, 2}));
    QCOMPARE(script.msgBoxes.size(), 2);
    const Seams::MsgBoxCall& end = script.msgBoxes[1];
    QCOMPARE(end.code, -1);  // a plain message
    QCOMPARE(end.text, "1 item could not be changed:\n\n" + bad + ": " + qt_error_string(EIO) +
                           "\n\n1 item took the modification date but not the creation date:\n\n" +
                           link + ": a link cannot keep a creation date");
    QCOMPARE(w->pbGo->text(), QStringLiteral("Go"));
  }

  // A folder swapped for a link while the run goes: its items fail with a plain reason, are
  // neither counted nor selected, and nothing outside the dropped tree changes. The tree is
  // dropped through a linked folder, which the drop resolves once.
  void folderSwappedMidRun() {
    TempTree tree;
    for (int i = 0; i < 5; ++i) {
      for (const char* folder : {"a", "b", "outside"}) {
        const QString rel = QString("real/t/%1/f%2").arg(folder).arg(i);
        tree.File(rel, "x");
        QVERIFY(tree.SetModified(rel, 1000000000 + i));
      }
    }
    QVERIFY(QDir(tree.Path("real/t")).rename("outside", "../t.outside"));
    tree.Link("via", tree.Path("real"));
    const QString real = QFileInfo(tree.Path("real")).canonicalFilePath();

    w->fileModel()->Clear();
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(tree.Path("via/t"))});
    const QPointF at(w->GroupFiles->width() / 2.0, 12);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->GroupFiles, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(QTest::qWaitFor([this] { return !w->threadReadFolderItems.IsRunning(); }, 20000));
    QCOMPARE(w->fileModel()->ListCount(), 13);   // t, a with five files, b with five files
    QCOMPARE(w->fileModel()->RowTag(7).AbsolutePath(), real + "/t/b");

    // Once a's last file has its new date, b becomes a link to the folder beside the tree.
    OneHourLater();
    App::instance()->Pref_ShowWarning = false;
    bool swapped = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (swapped || FolderItem(real + "/t/a/f4").ModificationDate().ToUnixTime() == 1000000004) return;
      swapped = QDir(real + "/t").rename("b", "b.real") &&
                ::symlink("../t.outside", QFile::encodeName(real + "/t/b").constData()) == 0;
    });
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    RunWhileWatching(watch, RunKind::Apply);

    QVERIFY(swapped);
    char buf[32];
    for (int i = 0; i < 5; ++i) {
      for (const QString& folder : {real + "/t.outside", real + "/t/b.real"}) {
        const QString f = QString("%1/f%2").arg(folder).arg(i);
        QCOMPARE(FolderItem(f).ModificationDate().ToUnixTime(), qint64(1000000000 + i));
        QVERIFY(::lgetxattr(QFile::encodeName(f).constData(), FolderItem::CreationDateAttribute, buf, sizeof buf) < 0);
      }
      QCOMPARE(FolderItem(QString("%1/t/a/f%2").arg(real).arg(i)).ModificationDate().ToUnixTime(),
               qint64(1000000000 + i + 3600));
    }
    QCOMPARE(w->lFiles->SelectedRows(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    QString expected = "6 items could not be changed:\n\n" + real + "/t/b: a folder on its path was replaced by a link";
    for (int i = 0; i < 5; ++i)
      expected += QString("\n%1/t/b/f%2: a folder on its path was replaced by a link").arg(real).arg(i);
    QCOMPARE(script.msgBoxes.size(), 1);
    QCOMPARE(script.msgBoxes[0].text, expected);
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainwindowRun test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow_run.moc"
