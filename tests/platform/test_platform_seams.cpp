// The desktop seams: scripted answers and records while a script is installed, and the real
// message boxes and file dialogs as they are set up (checked without running them).
#include "platform/Seams.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
// Counts paint events so a test can tell whether a window repainted; the handler draws nothing.
class PaintCounter : public QWidget {
public:
  int paints = 0;
protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};
}  // namespace

class TestSeams : public QObject {
  Q_OBJECT
private slots:
  // Each row gives a message-box code, the answers queued in the script and the answer the first
  // call must return; the row names say what each code asks.
  void scriptedMsgBoxes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("queued");
    QTest::addColumn<int>("answer");
    // With nothing queued the scripted box still answers: MsgOK for code 1 and MsgYes for code 36,
    // as the first two rows expect.
    QTest::newRow("OK/Cancel default answer") << 1 << QList<int>{} << int(MsgOK);
    QTest::newRow("Yes/No default answer") << 36 << QList<int>{} << int(MsgYes);
    // A queued answer takes the place of the box's own default and is taken off the queue when
    // used.
    QTest::newRow("caution, queued Cancel") << 305 << QList<int>{MsgCancel} << int(MsgCancel);
    QTest::newRow("stop, queued OK") << 16 << QList<int>{MsgOK} << int(MsgOK);
  }
  void scriptedMsgBoxes() {
    QFETCH(int, code);
    QFETCH(QList<int>, queued);
    QFETCH(int, answer);
    // The script is a plain local object; MsgBox writes its records into it only while the guard
    // below keeps it installed.
    Seams::Script script;
    script.msgBoxAnswers = queued;
    Seams::ScriptGuard guard(script);
    // The text is recorded exactly as given, tags included, because the box shows it as plain
    // text.
    QCOMPARE(MsgBox("<b>not markup</b>", code, "Caution"), answer);
    // A call with only the text is recorded with code -1, as the check on the second record shows.
    MsgBox("plain");
    QCOMPARE(script.msgBoxes.size(), 2);
    QCOMPARE(script.msgBoxes[0].text, QString("<b>not markup</b>"));
    QCOMPARE(script.msgBoxes[0].code, code);
    QCOMPARE(script.msgBoxes[0].title, QString("Caution"));
    QCOMPARE(script.msgBoxes[1].code, -1);
    // The single queued answer was taken by the first call, so the second call fell back to its
    // default.
    QVERIFY(script.msgBoxAnswers.isEmpty());
  }

  // An outer script is installed first, so the inner guard must hand back to it on leaving its
  // scope rather than to no script at all.
  void scriptedServices() {
    Seams::Script outer;
    Seams::ScriptGuard outerGuard(outer);
    {
      Seams::Script script;
      // One queued file name: the first open dialog gets it, and each later dialog gets an empty
      // string, which the callers read as cancelled.
      script.openFileNames = {"/tmp/a.dvs"};
      // The first message dialog answers 1 from this queue; the second gets 0 once the queue is
      // empty.
      script.messageDialogAnswers = {1};
      script.shift = true;
      script.screens = {QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)};
      int paused = 0;
      // onPause receives each requested duration in milliseconds; here it sums them so the test
      // can check the total.
      script.onPause = [&](int ms) { paused += ms; };
      Seams::ScriptGuard guard(script);
      QCOMPARE(Seams::Current(), &script);

      FileDialogRequest req;
      req.title = "Load Settings";
      QCOMPARE(GetOpenFileName(req), QString("/tmp/a.dvs"));
      QCOMPARE(GetOpenFileName(req), QString());  // nothing queued: cancelled
      // The save dialog is recorded too, so the record holds three requests: two opens and one
      // save.
      QCOMPARE(GetSaveFileName(req), QString());
      QCOMPARE(script.fileDialogs.size(), 3);
      QCOMPARE(script.fileDialogs[0].title, QString("Load Settings"));

      QCOMPARE(ShowMessageDialog({"Datovane", "A new version is available online.", "", {"OK", "Visit Website"}, 0}), 1);
      QCOMPARE(ShowMessageDialog({"Datovane", "again", "", {"OK"}, 0}), 0);
      QCOMPARE(script.messageDialogs.size(), 2);

      // Under a script the URL is only recorded in openedUrls and compared as the full list.
      OpenUrl(QUrl("https://example.invalid/x"));
      QCOMPARE(script.openedUrls, QList<QUrl>{QUrl("https://example.invalid/x")});
      SetClipboardText("report");
      QCOMPARE(ClipboardText(), QString("report"));
      QVERIFY(ShiftKeyDown());
      // Only shift is scripted, so the option key reads as up.
      QVERIFY(!OptionKeyDown());
      QCOMPARE(ScreenAvailableAreas().size(), 2);

      // A scripted pause neither sleeps (an hour would outlast the test's time-out) nor runs
      // the event loop: what was queued before it still waits afterwards.
      bool queuedRan = false;
      // The queued call can run only when the event loop processes events, which is what the pause
      // must not do.
      QMetaObject::invokeMethod(this, [&] { queuedRan = true; }, Qt::QueuedConnection);
      Pause(3600 * 1000);
      QVERIFY(!queuedRan);
      // 3600 * 1000 is 3,600,000 ms, an hour; it is recorded once and handed once to onPause.
      QCOMPARE(script.pauses, QList<int>{3600 * 1000});
      QCOMPARE(paused, 3600 * 1000);
      // A single round of event processing is enough to run the held call, showing it was only
      // waiting.
      QCoreApplication::processEvents();
      QVERIFY(queuedRan);
    }
    QCOMPARE(Seams::Current(), &outer);  // guards nest
    // The outer script recorded nothing while the inner one was installed.
    QVERIFY(outer.msgBoxes.isEmpty() && outer.openedUrls.isEmpty());
  }

  // Each row gives a code with the standard buttons its real box must have, the default button and
  // the icon; for example 305 gives OK and Cancel with Cancel as default and a warning icon.
  void realMsgBoxSetUp_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("buttons");  // QMessageBox::StandardButton values in order
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("icon");
    QTest::newRow("plain") << 0 << QList<int>{QMessageBox::Ok} << int(QMessageBox::Ok) << int(QMessageBox::NoIcon);
    QTest::newRow("error 16") << 16 << QList<int>{QMessageBox::Ok} << int(QMessageBox::Ok) << int(QMessageBox::Critical);
    QTest::newRow("reset 33") << 33 << QList<int>{QMessageBox::Ok, QMessageBox::Cancel} << int(QMessageBox::Ok) << int(QMessageBox::Question);
    QTest::newRow("connection 36") << 36 << QList<int>{QMessageBox::Yes, QMessageBox::No} << int(QMessageBox::Yes) << int(QMessageBox::Question);
    QTest::newRow("caution 305") << 305 << QList<int>{QMessageBox::Ok, QMessageBox::Cancel} << int(QMessageBox::Cancel) << int(QMessageBox::Warning);
  }
  void realMsgBoxSetUp() {
    QFETCH(int, code);
    QFETCH(QList<int>, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, icon);
    // MakeMsgBox only builds the box and never runs it, so its set-up can be read without a user.
    auto box = Seams::MakeMsgBox("<i>file</i> & name", code, "Title");
    // Plain text makes the tags and the ampersand show literally instead of as markup or a
    // mnemonic.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QString("<i>file</i> & name"));
    QCOMPARE(box->windowTitle(), QString("Title"));
    QCOMPARE(int(box->icon()), icon);
    // The button count must match as well, so the box has exactly the listed buttons and no extra
    // one.
    QCOMPARE(box->buttons().size(), buttons.size());
    for (int b : buttons) QVERIFY(box->button(QMessageBox::StandardButton(b)));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::StandardButton(defaultButton)));
    // Closing without a button gives the cancelling answer where there is one.
    const int closed = Seams::MsgBoxAnswerFor(*box, code);
    // For code 36 (Yes/No) closing gives MsgNo; for code 0, which has only OK, it gives MsgOK.
    QCOMPARE(closed, buttons.contains(QMessageBox::Cancel) ? int(MsgCancel)
                     : buttons.contains(QMessageBox::No)   ? int(MsgNo) : int(MsgOK));
    // A click on each button maps to its coded answer.
    const QMap<int, int> answers{{QMessageBox::Ok, MsgOK}, {QMessageBox::Cancel, MsgCancel},
                                 {QMessageBox::Yes, MsgYes}, {QMessageBox::No, MsgNo}};
    for (int b : buttons) {
      // Each button gets a fresh box, so one click cannot carry over into the next check.
      auto clickBox = Seams::MakeMsgBox("x", code, "t");
      clickBox->show();
      clickBox->button(QMessageBox::StandardButton(b))->click();
      QCOMPARE(Seams::MsgBoxAnswerFor(*clickBox, code), answers.value(b));
    }
  }

  // Building a dialog from a request and checking its fields: true asks for a save dialog, false
  // for an open dialog that needs an existing file.
  void realFileDialogSetUp() {
    // The temporary folder exists for the whole test and is removed when dir goes out of scope.
    QTemporaryDir dir;
    FileDialogRequest req;
    req.title = "Save Settings";
    req.prompt = "Select a filename and destination for the current settings";
    req.actionButton = "Save";
    req.filter = "Datovane Settings (*.dvs)";
    req.initialFolder = dir.path();
    req.suggestedName = "Datovane Settings.dvs";
    auto dlg = Seams::MakeFileDialog(req, true);
    // The Qt-drawn dialog is asked for, and its label text and prompt child are what the checks
    // below read.
    QVERIFY(dlg->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dlg->windowTitle(), req.title);
    QCOMPARE(dlg->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dlg->labelText(QFileDialog::Accept), QString("Save"));
    QCOMPARE(dlg->nameFilters(), QStringList{"Datovane Settings (*.dvs)"});
    // With the default suffix dvs, a name typed without an extension is given .dvs by QFileDialog.
    QCOMPARE(dlg->defaultSuffix(), QString("dvs"));
    // Both paths are made canonical, so two spellings of the same temporary folder through
    // symbolic links still match.
    QCOMPARE(QDir(dlg->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The prompt is a child QLabel named "prompt", set as plain text like the message boxes.
    auto* prompt = dlg->findChild<QLabel*>("prompt");
    QVERIFY(prompt);
    QCOMPARE(prompt->text(), req.prompt);
    QCOMPARE(prompt->textFormat(), Qt::PlainText);

    FileDialogRequest open;
    open.prompt = "Select a settings file to be loaded";
    auto odlg = Seams::MakeFileDialog(open, false);
    QCOMPARE(odlg->windowTitle(), open.prompt);  // no title: the prompt heads the dialog
    QCOMPARE(odlg->fileMode(), QFileDialog::ExistingFile);
  }

  // While the main thread pauses, windows repaint and a timer that is due fires; the pause
  // lasts at least as long as asked.
  void realPauseKeepsTimersRunning() {
    PaintCounter window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Pending paints are flushed first, so paintsBefore is a settled baseline before update() asks
    // for one more.
    QCoreApplication::processEvents();
    const int paintsBefore = window.paints;
    // This repaint can only happen if Pause keeps the event loop running.
    window.update();
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer, left overdue by the 20 ms sleep, must fire at least once during the pause.
    timer.start(1);
    QThread::msleep(20);  // the timer is due when the pause begins
    QElapsedTimer t;
    t.start();
    Pause(120);
    // The elapsed time is read right after Pause, before stopping the timer adds any time of its
    // own.
    const bool longEnough = t.elapsed() >= 120;
    timer.stop();
    QVERIFY(longEnough);
    QVERIFY(ticks >= 1);
    QVERIFY(window.paints > paintsBefore);
  }

  // A box or a file dialog goes over the active window; while none is active (as just after a
  // file dialog has closed) over the main window, when it is shown, instead of the middle of
  // the screen.
  void dialogsGoOverTheMainWindowWhenNoneIsActive() {
    QWidget main;
    main.setObjectName("main");
    main.resize(300, 200);
    // The main window is registered while hidden; until it is shown, boxes get no parent at all.
    SetMainWindow(&main);
    QCOMPARE(Seams::MakeMsgBox("x", 16, "")->parentWidget(), nullptr);  // not shown yet
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    {
      QWidget other;
      other.setObjectName("other");
      other.show();
      QVERIFY(QTest::qWaitForWindowExposed(&other));
      other.activateWindow();
      // QTRY waits until the window system has actually made other the active window.
      QTRY_COMPARE(QApplication::activeWindow(), &other);
      QCOMPARE(Seams::MakeMsgBox("x", 16, "")->parentWidget(), &other);
    }
    // Leaving the block destroyed other, and QTRY waits until no window is active.
    QTRY_COMPARE(QApplication::activeWindow(), nullptr);
    QCOMPARE(Seams::MakeMsgBox("x", 16, "")->parentWidget(), &main);
    FileDialogRequest request;
    // File dialogs follow the same parent rule as message boxes.
    QCOMPARE(Seams::MakeFileDialog(request, true)->parentWidget(), &main);
    main.hide();
    // Hiding the main window takes it out of use again, so the box goes back to having no parent.
    QCOMPARE(Seams::MakeMsgBox("x", 16, "")->parentWidget(), nullptr);
    // The registration is cleared before main is destroyed at the end of the function.
    SetMainWindow(nullptr);
  }

  // No script is installed here, so these calls reach the system clipboard and the real screens.
  void realClipboard() {
    SetClipboardText("copied text");
    QCOMPARE(ClipboardText(), QString("copied text"));
    QVERIFY(!ScreenAvailableAreas().isEmpty());
  }
};

QTEST_MAIN(TestSeams)
#include "test_platform_seams.moc"
