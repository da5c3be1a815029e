// One quit sequence, with real message boxes in a child process whose preferences folder
// cannot be made: Quit from another window's menu, Ctrl+Q and the main window's close box each
// close every window, show "couldn't write preferences File" once, keep it up until it is
// answered, then end the program with 0.
#include "app/App.h"
#include "app/MenuBar1.h"
#include "engine/FileTypes.h"
#include "info/winHelp.h"
#include "mainwindow/winMain.h"
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>

namespace {
void Say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

int RunChild(int argc, char** argv, const QByteArray& how) {
  FileTypes1::Initialize();
  App app(argc, argv);
  app.AddMenuHandlers();
  app.MakeDefaultView();
  winMain* w = winMain::instance();
  w->Open();
  app.setQuitOnLastWindowClosed(true);   // as after the start-up

  // Every message box: reported, then left alone while queued work runs, then answered.
  QList<QPointer<QMessageBox>> seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen.contains(box)) return;
    seen << box;
    Say("BOX " + box->text() + "\n");
    QTimer::singleShot(300, box, [box] {
      Say(box->isVisible() ? "STILL-UP\n" : "GONE\n");
      box->button(QMessageBox::Ok)->click();
    });
  });
  poll.start();

  QTimer::singleShot(0, [how, w] {
    if (how == "menu") {
      winHelp* help = winHelp::instance();
      help->show();
      MenuBar1::SetFrontWindowForTest(help);
      MenuBar1::instance()->Dispatch("FileQuit");
    } else if (how == "key") {
      w->activateWindow();
      if (!QTest::qWaitForWindowActive(w)) Say("NOT-ACTIVE\n");
      QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    } else {
      w->close();
    }
  });
  QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });  // never hang the test
  const int code = app.exec();
  Say(QString("WINDOWS-OPEN %1\n").arg(w->isVisible() || winHelp::existing()));
  return code;
}
}  // namespace

class TestAppQuit : public QObject {
  Q_OBJECT
private slots:
  void quit_data();
  void quit();
};

void TestAppQuit::quit_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Quit from the help window's menu") << "menu";
  QTest::newRow("Ctrl+Q") << "key";
  QTest::newRow("close box") << "closebox";
}

void TestAppQuit::quit() {
  QFETCH(QString, how);
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("file/config"));   // under a file: never made
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--quit-child", how});
  QVERIFY(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(child.exitCode() == 0, qPrintable(out));
  QCOMPARE(out, QString("BOX couldn't write preferences File\nSTILL-UP\nWINDOWS-OPEN 0\n"));
}

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--quit-child") return RunChild(argc, argv, argv[2]);
  QCoreApplication app(argc, argv);
  TestAppQuit test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_quit.moc"
