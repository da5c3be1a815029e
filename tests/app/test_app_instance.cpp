// One running copy per user session, with real processes: a later start hands its documents
// to the running copy and ends with 0; the running copy opens them through the usual checks
// and comes to the front. A socket left by a killed copy is taken over; a copy that does not
// answer lets the new one start on its own. Whatever else arrives on the socket is dropped.
#include "app/App.h"
#include "app/SingleInstance.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"
#include "support/TempTree.h"
#include <QCheckBox>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
void Say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// The program as started from the desktop, with scripted dialogs: says READY once its main
// window is up, and ends with 0 once a message has been shown (the missing document's).
int RunCopy(int argc, char** argv) {
  App app(argc, argv);
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  bool ready = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    winMain* w = winMain::existing();
    if (!ready && w && w->isVisible()) {
      ready = true;
      Say("READY\n");
    }
    if (ready && !script.msgBoxes.isEmpty()) {
      QWidget* active = QApplication::activeWindow();
      Say(QString("LOADED folders=%1 active=%2 boxes=%3 msg=%4\n")
              .arg(w->chkFolders->isChecked())
              .arg(active ? active->objectName() : QString("none"))
              .arg(script.msgBoxes.size())
              .arg(script.msgBoxes.first().text));
      poll.stop();
      QCoreApplication::exit(0);
    }
  });
  poll.start();
  QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });  // never hang the test
  return app.Run(app.arguments().mid(2));
}

bool WaitForLine(QProcess& p, const QString& line, QString* out) {
  QDeadlineTimer deadline(30000);
  while (!out->contains(line)) {
    if (deadline.hasExpired() || p.state() == QProcess::NotRunning) return false;
    p.waitForReadyRead(200);
    *out += QString::fromUtf8(p.readAllStandardOutput());
  }
  return true;
}

// A unix socket at path: bound and then closed (what a killed copy leaves), or listening
// without ever accepting (a copy that hangs). Returns the descriptor to keep open, or -1.
int RawSocket(const QString& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  if (fd < 0 || size_t(p.size()) >= sizeof addr.sun_path) return -1;
  memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  if (listening) {
    ::listen(fd, 8);
    return fd;
  }
  ::close(fd);
  return -1;
}
}  // namespace

class TestAppInstance : public QObject {
  Q_OBJECT
  TempTree mTree;
  QString mDoc, mMissing;

  void startCopy(QProcess& p, const QStringList& documents) {
    p.setWorkingDirectory(mTree.Root());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{"--copy"} + documents);
  }
  void finish(QProcess& p) {
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(30000)) p.kill();
    p.waitForFinished(5000);
  }

private slots:
  void initTestCase() {
    mDoc = mTree.File("doc.dvs", "Folders=false\n");
    mMissing = mTree.Path("missing.dvs");
    QVERIFY(!SingleInstance::SocketPath().isEmpty());
  }
  void cleanup() { QFile::remove(SingleInstance::SocketPath()); }

  void requestBytes_data();
  void requestBytes();
  void handOver_data();
  void handOver();
  void noAnswerStartsOnItsOwn();
};

void TestAppInstance::requestBytes_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<bool>("complete");
  QTest::addColumn<QStringList>("paths");
  const QByteArray magic("DATOVANE-OPEN 1\0", 16);
  QTest::newRow("two paths") << SingleInstance::Encode({"/a b/x.dvs", "/y"}) << true << true
                             << QStringList{"/a b/x.dvs", "/y"};
  QTest::newRow("none") << SingleInstance::Encode({}) << true << true << QStringList();
  QTest::newRow("part of the magic") << magic.left(5) << true << false << QStringList();
  QTest::newRow("a path not ended yet") << magic + "/a" << true << false << QStringList();
  QTest::newRow("wrong magic") << QByteArray("HELLO OPEN 1\0\0\0\0", 16) + '\0' << false << false << QStringList();
  QTest::newRow("relative path") << magic + "x.dvs" + '\0' + '\0' << false << false << QStringList();
  QTest::newRow("bytes after the end") << magic + '\0' + "more" << false << false << QStringList();
  QTest::newRow("path too long") << magic + '/' + QByteArray(5000, 'a') << false << false << QStringList();
  QStringList many;
  for (int i = 0; i <= SingleInstance::kMaxPaths; ++i) many << "/p";
  QTest::newRow("too many paths") << SingleInstance::Encode(many) << false << false << QStringList();
}

void TestAppInstance::requestBytes() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, ok);
  QFETCH(bool, complete);
  QFETCH(QStringList, paths);
  bool isComplete = true, isOk = false;
  QCOMPARE(SingleInstance::Decode(bytes, &isComplete, &isOk), paths);
  QCOMPARE(isOk, ok);
  QCOMPARE(isComplete, complete);
}

void TestAppInstance::handOver_data() {
  QTest::addColumn<bool>("staleSocket");
  QTest::newRow("first copy") << false;
  QTest::newRow("socket of a killed copy") << true;
}

void TestAppInstance::handOver() {
  QFETCH(bool, staleSocket);
  const QString path = SingleInstance::SocketPath();
  if (staleSocket) {
    RawSocket(path, false);
    QVERIFY(QFile::exists(path));
  }
  QProcess first;
  startCopy(first, {});
  QString out;
  QVERIFY2(WaitForLine(first, "READY\n", &out), qPrintable(out));
  QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
           QFile::Permissions());

  // Garbage and an oversized request are dropped; the copy goes on answering.
  for (const QByteArray& junk : {QByteArray("GET / HTTP/1.0\r\n\r\n"),
                                  QByteArray("DATOVANE-OPEN 1\0", 16) + QByteArray(2 * 1024 * 1024, 'a')}) {
    QLocalSocket peer;
    peer.connectToServer(path);
    QVERIFY(peer.waitForConnected(5000));
    peer.write(junk);
    peer.waitForBytesWritten(5000);
    QVERIFY(!peer.waitForReadyRead(300) || !peer.readAll().startsWith("OK"));
  }

  // Relative to the second start's own folder; the missing one gets the usual message.
  QProcess second;
  startCopy(second, {"doc.dvs", "missing.dvs"});
  QVERIFY(second.waitForFinished(30000));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);
  QVERIFY(!second.readAllStandardOutput().contains("READY"));  // it never opened a window

  QVERIFY2(WaitForLine(first, "LOADED", &out), qPrintable(out));
  finish(first);
  QCOMPARE(first.exitCode(), 0);
  const QString loaded = out.section("LOADED ", 1);
  QVERIFY2(loaded.startsWith("folders=0 active=winMain boxes=1 msg=Error opening settings file.\n\n" +
                             mMissing + " does not exist."),
           qPrintable(loaded));
}

void TestAppInstance::noAnswerStartsOnItsOwn() {
  const QString path = SingleInstance::SocketPath();
  const int hung = RawSocket(path, true);
  QVERIFY(hung >= 0);
  QProcess copy;
  startCopy(copy, {"doc.dvs", "missing.dvs"});
  QString out;
  QVERIFY2(WaitForLine(copy, "LOADED", &out), qPrintable(out));
  finish(copy);
  ::close(hung);
  QCOMPARE(copy.exitCode(), 0);
  QVERIFY(out.contains("READY\n"));
  QVERIFY2(out.contains("LOADED folders=0 "), qPrintable(out));
}

int main(int argc, char** argv) {
  if (argc >= 2 && QByteArray(argv[1]) == "--copy") return RunCopy(argc, argv);
  QCoreApplication app(argc, argv);
  TestAppInstance test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_instance.moc"
