// One quit sequence, with real message boxes in a child process whose preferences folder
// cannot be made: Quit from another window's menu, Ctrl+Q and the main window's close box each
// close every window, show "couldn't write preferences File" once, keep it up until it is
// answered, then end the program with 0. A quit that a window refuses keeps the running
// copy's lock all along, and the copy listens again; one without a usable lock listens again
// only where no other copy took the socket's name meanwhile.
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/SingleInstance.h"
#include "engine/FileTypes.h"
#include "info/winHelp.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"
#include "support/RawPeer.h"
#include "support/TempTree.h"
#include <QCloseEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A window that closes only when onClose agrees.
class Refusing : public QWidget {
public:
  std::function<bool()> onClose;
protected:
  void closeEvent(QCloseEvent* event) override {
    if (onClose && !onClose()) event->ignore();
    else event->accept();
  }
};

// Whether a start could take the lock now; one that could keeps it, as another start would.
int TakeLockAsAnotherStart() {
  const int fd = ::open(QFile::encodeName(SingleInstance::LockPath()).constData(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool Connects(const QString& path) {
  const int fd = RawPeer(path);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

ino_t InodeAt(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The whole program (the running copy) quits while a window refuses to close; asked during the
// quit, the lock is still taken, and once the quit is called off the copy listens. Then a quit
// that nothing refuses ends it. With "taken", another copy makes its socket while the quit goes
// on; a copy without a usable lock then leaves that socket its name.
int RunRefusing(int argc, char** argv, bool taken) {
  FileTypes1::Initialize();
  App app(argc, argv);
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  Refusing refusing;
  bool refuse = true;
  int otherLock = -1;
  refusing.onClose = [&] {
    if (!refuse) return true;
    refuse = false;
    otherLock = TakeLockAsAnotherStart();
    Say(otherLock >= 0 ? "LOCK FREE\n" : "LOCK HELD\n");
    const int other = taken ? RawSocket(SingleInstance::SocketPath(), true) : -1;
    if (taken) Say(other >= 0 ? "OTHER LISTENS\n" : "NAME NOT FREE\n");
    const ino_t otherInode = InodeAt(SingleInstance::SocketPath());
    // After the quit has seen the refusal.
    QTimer::singleShot(0, [&, other, otherInode] {
      if (other >= 0) {
        Say(QString("NAME KEPT %1\n").arg(InodeAt(SingleInstance::SocketPath()) == otherInode));
        ::close(other);
      } else {
        Say(QString("LISTENING %1\n").arg(Connects(SingleInstance::SocketPath())));
      }
      if (otherLock >= 0) ::close(otherLock);
      app.Quit();
    });
    return false;
  };
  bool started = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    winMain* w = winMain::existing();
    if (started || !w || !w->isVisible()) return;
    started = true;
    refusing.show();
    app.Quit();
  });
  poll.start();
  QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });  // never hang the test
  const int code = app.Run({});
  for (const Seams::MsgBoxCall& box : std::as_const(script.msgBoxes)) Say("BOX " + box.text + "\n");
  return code;
}
}  // namespace

class TestAppQuit : public QObject {
  Q_OBJECT
private slots:
  void quit_data();
  void quit();
  void refusedQuitKeepsTheLock_data();
  void refusedQuitKeepsTheLock();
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

void TestAppQuit::refusedQuitKeepsTheLock_data() {
  QTest::addColumn<bool>("lockUsable");
  QTest::addColumn<bool>("taken");   // another copy makes its socket during the quit
  QTest::addColumn<QString>("expected");
  QTest::newRow("lock") << true << false << "LOCK HELD\nLISTENING 1\n";
  // No lock to tell who runs, for a later start either: one that found no answer during the
  // quit ran and listens too.
  QTest::newRow("no usable lock, name free") << false << false << "LOCK HELD\nLISTENING 1\n";
  QTest::newRow("no usable lock, name taken meanwhile")
      << false << true << "LOCK HELD\nOTHER LISTENS\nNAME KEPT 1\n";
}

void TestAppQuit::refusedQuitKeepsTheLock() {
  QFETCH(bool, lockUsable);
  QFETCH(bool, taken);
  QFETCH(QString, expected);
  TempTree home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.Folder("config"));
  env.insert("XDG_DATA_HOME", home.Folder("data"));
  const QString runtime = home.Folder("runtime");
  QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  env.insert("XDG_RUNTIME_DIR", runtime);
  if (!lockUsable) home.Folder("runtime/Datovane.lock");   // a folder at the lock's place
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {"--refuse-child", taken ? "taken" : "free"});
  QVERIFY(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QVERIFY2(child.exitCode() == 0, qPrintable(out));
  QCOMPARE(out, expected);
}

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--refuse-child")
    return RunRefusing(argc, argv, QByteArray(argv[2]) == "taken");
  if (argc >= 3 && QByteArray(argv[1]) == "--quit-child") return RunChild(argc, argv, argv[2]);
  QCoreApplication app(argc, argv);
  TestAppQuit test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_quit.moc"
