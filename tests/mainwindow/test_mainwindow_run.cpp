// winMain.Run and the change thread in the real main window, offscreen, over real files.
#include "app/App.h"
#include "engine/FileListModel.h"
#include "mainwindow/DropGroupBox.h"
#include "mainwindow/FileListBox.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {
Date At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::FromFields(y, mo, d, h, mi, s);
}
}  // namespace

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
  void WaitForRun() {
    QTRY_VERIFY_WITH_TIMEOUT(!w->threadChangeDate.IsRunning(), 20000);
    QTest::qWait(1);  // the end message is posted to the event loop
  }
  // Both dates, the time part only: one hour later.
  void OneHourLater() {
    w->chkCreationDate->setChecked(true);
    w->chkModificationDate->setChecked(true);
    w->chkDate->setChecked(false);
    w->ChkTime->setChecked(true);
    w->rbtnTimeMode(int(DateTimeMode::Offset))->setChecked(true);
    w->dd.SetHMS(1, 0, 0);
    w->ddSign = 1;
  }

private slots:
  void initTestCase() {
    QVERIFY(mDir.isValid());
    w = winMain::instance();
    w->Open();
  }

  void init() { App::instance()->Pref_ShowWarning = true; }

  void caution_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("middle");
    QTest::newRow("Go, one row named as plain text") << int(RunKind::Apply) << 1 << true
        << "You are about to change the creation and modification date of \"<b>x&amp;y<br>.txt\". ";
    QTest::newRow("Go, modification only") << int(RunKind::Apply) << 3 << false
        << "You are about to change the modification date of 3 items. ";
    QTest::newRow("FoldersToNewest") << int(RunKind::FoldersToNewest) << 2 << true
        << "You are about to change the modification date of all the folders in the file list. ";
    QTest::newRow("SetCreationToModification") << int(RunKind::SetCreationToModification) << 2
        << true << "You are about to change the creation date of 2 items. ";
  }

  void caution() {
    QFETCH(int, mode);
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
    w->RunMode = 77;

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
    QCOMPARE(w->RunMode, 77);
    QCOMPARE(FolderItem(paths[0]).ModificationDate().SQLDateTime(), At(2011, 1, 1).SQLDateTime());
  }

  void typedDateCheckedOnlyForGo_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("date");
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<QString>("title");   // of the one message shown
    const int absolute = int(DateTimeMode::Absolute);
    QTest::newRow("Go, absolute date: refused, no confirmation")
        << int(RunKind::Apply) << true << absolute << "Error";
    QTest::newRow("Go, date unticked") << int(RunKind::Apply) << false << absolute << "Caution";
    QTest::newRow("Go, date offset")
        << int(RunKind::Apply) << true << int(DateTimeMode::Offset) << "Caution";
    QTest::newRow("Go, current system date")
        << int(RunKind::Apply) << true << int(DateTimeMode::CurrentSystem) << "Caution";
    QTest::newRow("a Special command does not look at the typed date")
        << int(RunKind::UpDateAll) << true << absolute << "Caution";
  }

  void typedDateCheckedOnlyForGo() {
    QFETCH(int, mode);
    QFETCH(bool, date);
    QFETCH(int, dateMode);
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
    QCOMPARE(w->RunMode, int(RunKind::Apply));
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
    bool clicked = false;
    int changedAtClick = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
      if (clicked || !w->threadChangeDate.IsRunning()) return;
      if (FolderItem(paths[5]).ModificationDate().SQLDateTime() != changed) return;
      captionDuringRun = w->pbGo->text();
      groupsEnabledDuringRun = w->GroupFiles->isEnabled();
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

  void refusedItemReportedAtTheEnd() {
    const QString good = MakeFile("good", At(2010, 1, 1), At(2011, 1, 1));
    const QString link = mDir.filePath("link <i>");
    QVERIFY(::symlink("good", QFile::encodeName(link).constData()) == 0);
    List({good, link});
    OneHourLater();
    w->lFiles->clearSelection();
    Seams::Script script;
    Seams::ScriptGuard guard(script);
    w->Run(RunKind::Apply);
    WaitForRun();

    QCOMPARE(w->lFiles->SelectedRows(), QList<int>{0});
    QCOMPARE(script.msgBoxes.size(), 2);
    const Seams::MsgBoxCall& end = script.msgBoxes[1];
    QCOMPARE(end.code, -1);  // a plain message
    QVERIFY2(end.text.startsWith("1 item could not be changed:\n\n" + link + ": "),
             qPrintable(end.text));
    QCOMPARE(w->pbGo->text(), QStringLiteral("Go"));
  }
};

int main(int argc, char** argv) {
  App app(argc, argv);
  TestMainwindowRun test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow_run.moc"
