// One running copy per user session, with real processes: a later start hands its documents
// to the running copy and ends with 0; the running copy opens them through the usual checks
// and comes to the front. A socket left by a killed copy is taken over, and so is one that
// answers nothing while no copy holds the lock; while a copy holds it, a later start waits for
// its answer (through a slow first start) or gives up without a window of its own; where no
// lock can be had, the running copy still listens. Whatever else arrives on the socket is
// dropped, and a flood of peers leaves the copy answering. A copy whose socket breaks makes
// it again, taking the name back from another socket only while it holds the lock.
#include "app/App.h"
#include "app/SingleInstance.h"
#include "mainwindow/winMain.h"
#include "platform/Seams.h"
#include "support/RawPeer.h"
#include "support/TempTree.h"
#include <QCheckBox>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
void Say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// A descriptor limit well below the flood below, as a desktop session's 1024 is below a
// flood of 1100 connections.
void LowerDescriptorLimit() {
  const rlimit limit{128, 128};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The program as started from the desktop, with scripted dialogs: says READY once its main
// window is up, and ends with 0 once a message has been shown (the missing document's).
// "--copy-tight" then lowers its descriptor limit; "--copy-impatient" waits only briefly for a
// running copy's answer.
int RunCopy(int argc, char** argv) {
  const QByteArray mode = argv[1];
  if (mode == "--copy-impatient") SingleInstance::SetAnswerLimitForTesting(1500);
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
      if (mode == "--copy-tight") LowerDescriptorLimit();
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
  const int code = app.Run(app.arguments().mid(2));
  if (!ready && !script.msgBoxes.isEmpty()) Say("NOT STARTED msg=" + script.msgBoxes.first().text + "\n");
  return code;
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

// A request of about size bytes that never ends: long paths, and no end mark.
QByteArray Unfinished(qsizetype size) {
  QByteArray bytes("DATOVANE-OPEN 1\0", 16);
  const QByteArray record = '/' + QByteArray(4000, 'a') + '\0';
  while (bytes.size() + record.size() <= size) bytes += record;
  return bytes;
}

// Sends as much of data as the peer takes now; the bytes sent, or -1 once it was closed.
qsizetype SendSome(int fd, const QByteArray& data, qsizetype from) {
  const ssize_t n = ::send(fd, data.constData() + from, size_t(data.size() - from), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return n;
  return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

// Sends a request to a server of this process, as often as it is turned away, and returns its
// answer; events are processed meanwhile.
QByteArray Ask(const QString& path, const QStringList& paths) {
  const QByteArray request = SingleInstance::Encode(paths);
  QByteArray answer;
  for (QDeadlineTimer deadline(20000); answer != "OK\n" && !deadline.hasExpired();) {
    const int fd = RawPeer(path);
    if (fd < 0) return "cannot connect";
    answer.clear();
    qsizetype done = 0;
    for (QDeadlineTimer attempt(2000); !attempt.hasExpired();) {
      if (done >= 0 && done < request.size()) {
        const qsizetype n = SendSome(fd, request, done);
        done = n < 0 ? -1 : done + n;
      }
      QCoreApplication::processEvents();
      char buf[8];
      const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) answer.append(buf, got);
      if (got == 0 || answer == "OK\n") break;
      QThread::msleep(5);
    }
    ::close(fd);
  }
  return answer;
}

// The inode at path, or 0.
ino_t InodeOf(const QString& path) {
  struct stat st{};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// This process's listening sockets that were bound at path.
QList<int> ListeningAt(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  QList<int> found;
  const QStringList entries = QDir("/proc/self/fd").entryList(QDir::Files | QDir::System);
  for (const QString& entry : entries) {
    const int fd = entry.toInt();
    sockaddr_un addr{};
    socklen_t size = sizeof addr;
    int listening = 0;
    socklen_t flagSize = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0 && addr.sun_family == AF_UNIX &&
        ::strncmp(addr.sun_path, name.constData(), sizeof addr.sun_path) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize) == 0 && listening)
      found << fd;
  }
  return found;
}
}  // namespace

class TestAppInstance : public QObject {
  Q_OBJECT
  TempTree mTree;
  QString mDoc, mMissing;

  void startCopy(QProcess& p, const QStringList& documents, const QString& mode = "--copy") {
    p.setWorkingDirectory(mTree.Root());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{mode} + documents);
  }
  // The running copy has opened the handed-over document and shown the missing one's message.
  // Documents opened while the window first comes up are checked without its activation,
  // which the platform may deliver after the messages.
  void expectLoaded(QProcess& first, QString& out, int boxes = 1, bool atStart = false) {
    QVERIFY2(WaitForLine(first, "LOADED", &out), qPrintable(out));
    finish(first);
    QCOMPARE(first.exitCode(), 0);
    QString loaded = out.section("LOADED ", 1);
    if (atStart) loaded.replace(QRegularExpression("^folders=0 active=\\S+ "), "folders=0 active=winMain ");
    QVERIFY2(loaded.startsWith(QString("folders=0 active=winMain boxes=%1 msg=Error opening settings file.\n\n").arg(boxes) +
                               mMissing + " does not exist."),
             qPrintable(loaded));
  }
  // A later start with the two documents hands them over and ends without a window.
  void expectHandedOver(QProcess& second) {
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!second.readAllStandardOutput().contains("READY"));  // it never opened a window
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
  void cleanup() {
    QFile::remove(SingleInstance::SocketPath());
    // Whatever a test put at the lock's place.
    const QString lock = SingleInstance::LockPath();
    if (QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink()) QDir().rmdir(lock);
    else QFile::remove(lock);
  }

  void requestBytes_data();
  void requestBytes();
  void requestsWithinBounds_data();
  void requestsWithinBounds();
  void handOver_data();
  void handOver();
  void noAnswerStartsOnItsOwn();
  void lockedCopyIsNeverTakenOver();
  void slowFirstStartStillTakesDocuments();
  void floodLeavesTheCopyAnswering();
  void peersAreBounded();
  void halfClosedRequestIsTaken();
  void sweepsOnlyWhilePeersAreHeld();
  void outOfDescriptors();
  void brokenSocketIsMadeAnew_data();
  void brokenSocketIsMadeAnew();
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

// A start with more documents than one request carries sends several, each one the copy takes.
void TestAppInstance::requestsWithinBounds_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("pathBytes");
  QTest::addColumn<QList<int>>("sizes");
  QTest::newRow("none") << 0 << 10 << QList<int>{0};
  QTest::newRow("more paths than one takes") << 2500 << 10 << QList<int>{1000, 1000, 500};
  QTest::newRow("more bytes than one takes") << 600 << 4000 << QList<int>{262, 262, 76};
  QTest::newRow("a path no file has") << 3 << 5000 << QList<int>{0};
}

void TestAppInstance::requestsWithinBounds() {
  QFETCH(int, count);
  QFETCH(int, pathBytes);
  QFETCH(QList<int>, sizes);
  QStringList paths;
  for (int i = 0; i < count; ++i) paths << "/" + QString::number(i).leftJustified(pathBytes - 1, 'a');
  const QList<QStringList> requests = SingleInstance::Requests(paths);
  QList<int> got;
  QStringList all;
  for (const QStringList& request : requests) {
    got << int(request.size());
    all += request;
    bool complete = false, ok = false;
    QCOMPARE(SingleInstance::Decode(SingleInstance::Encode(request), &complete, &ok), request);
    QVERIFY(ok && complete);
  }
  QCOMPARE(got, sizes);
  if (pathBytes <= SingleInstance::kMaxPathBytes) QCOMPARE(all, paths);
}

// What stands at the lock's place: nothing yet, or something no copy can lock (a folder, a
// link that nothing may be written through).
void TestAppInstance::handOver_data() {
  QTest::addColumn<bool>("staleSocket");
  QTest::addColumn<QString>("atLock");
  QTest::newRow("first copy") << false << "";
  QTest::newRow("socket of a killed copy") << true << "";
  QTest::newRow("a folder at the lock's place") << false << "folder";
  QTest::newRow("a link at the lock's place") << false << "link";
}

void TestAppInstance::handOver() {
  QFETCH(bool, staleSocket);
  QFETCH(QString, atLock);
  const QString path = SingleInstance::SocketPath();
  if (staleSocket) {
    RawSocket(path, false);
    QVERIFY(QFile::exists(path));
  }
  const QString lock = SingleInstance::LockPath();
  const QString linked = mTree.Path("linked-lock");
  if (atLock == "folder") QVERIFY(QDir().mkdir(lock));
  if (atLock == "link") QVERIFY(QFile::link(linked, lock));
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
  expectHandedOver(second);
  expectLoaded(first, out);
  if (atLock == "link") QVERIFY(!QFileInfo::exists(linked));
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

// A copy holds the lock and its socket takes connections but never answers (it hangs): a later
// start neither takes the socket over nor opens a window of its own; it says so and ends.
void TestAppInstance::lockedCopyIsNeverTakenOver() {
  const QString path = SingleInstance::SocketPath();
  const int lock = ::open(QFile::encodeName(SingleInstance::LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  QVERIFY(lock >= 0);
  QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int hung = RawSocket(path, true);
  QVERIFY(hung >= 0);
  const ino_t socket = InodeOf(path);
  QProcess copy;
  startCopy(copy, {"doc.dvs"}, "--copy-impatient");
  QVERIFY(copy.waitForFinished(30000));
  const QString out = QString::fromUtf8(copy.readAllStandardOutput());
  ::close(hung);
  ::close(lock);
  QCOMPARE(copy.exitCode(), 1);
  QVERIFY2(!out.contains("READY"), qPrintable(out));
  QVERIFY2(out.contains("NOT STARTED msg=Datovane is already running but does not respond."), qPrintable(out));
  QCOMPARE(InodeOf(path), socket);
}

// The first start registers the file type, and the desktop's cache program takes its time: it
// ends only once the test is done with it (or after a minute). A start meanwhile hands its
// documents over while the first is still in its splash, and the first opens them once it is
// up, those that came later within the queue's bound. A FIFO where mimeapps.list belongs does
// not stop it either.
void TestAppInstance::slowFirstStartStillTakesDocuments() {
  TempTree home;   // a first start: no preferences yet
  const QString mark = home.Path("updating");
  const QString gate = home.File("gate", "");
  const QString tool = home.File("bin/update-mime-database",
                                 "#!/bin/sh\n: > '" + mark.toUtf8() + "'\n"
                                 "i=0\nwhile [ -e '" + gate.toUtf8() + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n");
  QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PATH", home.Path("bin") + ":" + env.value("PATH"));
  env.insert("XDG_CONFIG_HOME", home.Folder("config"));
  QCOMPARE(::mkfifo(QFile::encodeName(home.Path("config/mimeapps.list")).constData(), 0600), 0);
  env.insert("XDG_DATA_HOME", home.Folder("data"));

  QProcess first;
  first.setProcessEnvironment(env);
  startCopy(first, {});
  QVERIFY(first.waitForStarted(30000));
  QDeadlineTimer deadline(30000);
  while (!QFile::exists(mark) && first.state() != QProcess::NotRunning && !deadline.hasExpired())
    QThread::msleep(50);
  QVERIFY2(QFile::exists(mark), "the first start never ran the cache program");

  QProcess second;
  second.setProcessEnvironment(env);
  startCopy(second, {"doc.dvs", "missing.dvs"});
  expectHandedOver(second);
  // Two more requests of the most paths one may carry: the queue takes the first whole and
  // drops the second whole.
  QStringList missing;
  for (int i = 0; i < SingleInstance::kMaxPaths; ++i) missing << mTree.Path(QString("gone%1.dvs").arg(i));
  QVERIFY(SingleInstance::HandOver(missing, 30000));
  QVERIFY(SingleInstance::HandOver(missing, 30000));
  QString out = QString::fromUtf8(first.readAllStandardOutput());
  QVERIFY2(!out.contains("READY"), "the hand-over waited for the cache program");
  QVERIFY(first.state() == QProcess::Running);
  QVERIFY(QFile::remove(gate));
  expectLoaded(first, out, 1 + SingleInstance::kMaxPaths, true);
}

// Far more connections than the copy has descriptors, large requests that never end and peers
// that say nothing: it keeps its socket, and a later start still hands over.
void TestAppInstance::floodLeavesTheCopyAnswering() {
  const QString path = SingleInstance::SocketPath();
  QProcess first;
  startCopy(first, {}, "--copy-tight");
  QString out;
  QVERIFY2(WaitForLine(first, "READY\n", &out), qPrintable(out));

  const QByteArray large = Unfinished(SingleInstance::kMaxRequestBytes);
  QList<int> flood;
  for (int i = 0; i < 300; ++i) {
    const int fd = RawPeer(path);
    if (fd < 0) continue;
    flood << fd;
    if (i % 10 == 0) SendSome(fd, large, 0);
  }
  QVERIFY(flood.size() > SingleInstance::kMaxPeers);
  QVERIFY(QFile::exists(path));

  QProcess second;
  startCopy(second, {"doc.dvs", "missing.dvs"});
  expectHandedOver(second);
  for (int fd : flood) ::close(fd);
  expectLoaded(first, out);
}

// In one process: more peers than the cap, each sending most of a full request. Peers past
// the cap are closed at once and the requests held together stay within their bound; the
// copy goes on answering a whole request.
void TestAppInstance::peersAreBounded() {
  SingleInstance server;
  QVERIFY(server.Listen());
  QStringList handed;
  connect(&server, &SingleInstance::documentsHandedOver, [&](const QStringList& paths) { handed += paths; });
  const QString path = SingleInstance::SocketPath();
  const QByteArray unfinished = Unfinished(900 * 1024);
  const int peers = SingleInstance::kMaxPeers + 4;
  QList<int> fds;
  QList<qsizetype> sent;
  for (int i = 0; i < peers; ++i) {
    fds << RawPeer(path);
    QVERIFY(fds.last() >= 0);
    sent << 0;
  }
  // The copy holds as many peers as the cap and closes the others at once.
  int held = 0, closed = 0;
  for (QDeadlineTimer taken(20000); closed < peers - SingleInstance::kMaxPeers && !taken.hasExpired();) {
    QCoreApplication::processEvents();
    held = closed = 0;
    for (int fd : std::as_const(fds)) {
      char byte;
      const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
      if (got == 0) ++closed;
      else if (got < 0 && errno == EAGAIN) ++held;
    }
  }
  QCOMPARE(closed, peers - SingleInstance::kMaxPeers);
  QCOMPARE(held, SingleInstance::kMaxPeers);
  // Each peer ends up either closed by the copy or with its whole part sent.
  QDeadlineTimer deadline(20000);
  for (bool busy = true; busy && !deadline.hasExpired();) {
    busy = false;
    for (int i = 0; i < peers; ++i) {
      if (sent[i] < 0 || sent[i] == unfinished.size()) continue;
      const qsizetype n = SendSome(fds[i], unfinished, sent[i]);
      sent[i] = n < 0 ? -1 : sent[i] + n;
      busy = true;
    }
    QCoreApplication::processEvents();
  }
  QCOMPARE(sent.count(unfinished.size()) + sent.count(-1), qsizetype(peers));
  // Once the copy has read all that was sent, the peers it still holds fit in its bound.
  auto unread = [&] {
    int queued = 0, total = 0;
    for (int i = 0; i < peers; ++i)
      if (sent[i] >= 0 && ::ioctl(fds[i], SIOCOUTQ, &queued) == 0) total += queued;
    return total;
  };
  while (unread() > 0 && !deadline.hasExpired()) QCoreApplication::processEvents();
  held = 0;
  for (int i = 0; i < peers; ++i) {
    char byte;
    if (sent[i] >= 0 && ::recv(fds[i], &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN) ++held;
  }
  QVERIFY2(held <= SingleInstance::kMaxBufferedBytes / unfinished.size(), qPrintable(QString::number(held)));

  // A whole request is answered once there is room again (peers that stay silent are dropped).
  QCOMPARE(Ask(path, {"/a/doc.dvs"}), QByteArray("OK\n"));
  for (int fd : fds) ::close(fd);
  QCOMPARE(handed, QStringList{"/a/doc.dvs"});
  server.Close();
  QVERIFY(!QFile::exists(path));
}

// In one process: a sender that writes a whole request and then closes its side for writing
// (as nc -N does) still gets its answer, and the documents are taken.
void TestAppInstance::halfClosedRequestIsTaken() {
  SingleInstance server;
  QVERIFY(server.Listen());
  QStringList handed;
  connect(&server, &SingleInstance::documentsHandedOver, [&](const QStringList& paths) { handed += paths; });
  const int fd = RawPeer(SingleInstance::SocketPath());
  QVERIFY(fd >= 0);
  const QByteArray request = SingleInstance::Encode({"/a/doc.dvs", "/b/other.dvs"});
  QCOMPARE(SendSome(fd, request, 0), request.size());
  QCOMPARE(::shutdown(fd, SHUT_WR), 0);
  QByteArray answer;
  bool ended = false;
  for (QDeadlineTimer deadline(20000); !ended && !deadline.hasExpired();) {
    QCoreApplication::processEvents();
    char buf[8];
    const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got > 0) answer.append(buf, got);
    ended = got == 0;
  }
  ::close(fd);
  QCOMPARE(answer, QByteArray("OK\n"));
  QCOMPARE(handed, (QStringList{"/a/doc.dvs", "/b/other.dvs"}));
}

// In one process: an idle copy has nothing to sweep, so it does not wake up; a peer starts the
// sweep and its end stops it. Its socket's name is still looked after: once removed, the copy
// listens anew.
void TestAppInstance::sweepsOnlyWhilePeersAreHeld() {
  SingleInstance server;
  QVERIFY(server.Listen());
  const QString path = SingleInstance::SocketPath();
  const QList<QTimer*> timers = server.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
  QCOMPARE(timers.size(), 1);
  QTimer* sweep = timers.first();
  QVERIFY(!sweep->isActive());
  const int fd = RawPeer(path);
  QVERIFY(fd >= 0);
  QTRY_VERIFY_WITH_TIMEOUT(sweep->isActive(), 20000);
  ::close(fd);
  QTRY_VERIFY_WITH_TIMEOUT(!sweep->isActive(), 20000);

  QVERIFY(QFile::remove(path));
  QTRY_VERIFY_WITH_TIMEOUT(InodeOf(path) != 0, 20000);
  QVERIFY(server.IsListening());
  QCOMPARE(Ask(path, {}), QByteArray("OK\n"));
  QVERIFY(!sweep->isActive());
}

// In one process: peers arrive while no descriptor is left. Each is taken and closed at once
// (none waits forever), and the socket stays, listening, once descriptors are back.
void TestAppInstance::outOfDescriptors() {
  SingleInstance server;
  QVERIFY(server.Listen());
  const QString path = SingleInstance::SocketPath();
  const ino_t socket = InodeOf(path);
  QList<int> fds;
  for (int i = 0; i < 20; ++i) {
    fds << RawPeer(path);
    QVERIFY(fds.last() >= 0);
  }
  rlimit old{};
  QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
  const int lowestFree = ::dup(0);
  ::close(lowestFree);
  const rlimit none{rlim_t(lowestFree), old.rlim_max};
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
  int closed = 0;
  for (QDeadlineTimer deadline(10000); closed < fds.size() && !deadline.hasExpired();) {
    QCoreApplication::processEvents();
    closed = 0;
    for (int fd : fds) {
      char byte;
      if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) ++closed;
    }
  }
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &old), 0);
  for (int fd : fds) ::close(fd);
  QCOMPARE(closed, int(fds.size()));
  QVERIFY(server.IsListening());
  QCOMPARE(InodeOf(path), socket);
  QCOMPARE(Ask(path, {}), QByteArray("OK\n"));
}

// In one process: another program's socket has taken the name, and then the copy's own socket
// breaks (accept fails with ENOTSOCK once something else stands at its descriptor). The copy
// makes its socket again; with the lock it takes the name back, without one it leaves the name
// to the other socket and stops listening.
void TestAppInstance::brokenSocketIsMadeAnew_data() {
  QTest::addColumn<bool>("lockUsable");
  QTest::addColumn<bool>("takesNameBack");
  QTest::newRow("lock") << true << true;
  QTest::newRow("no usable lock") << false << false;
}

void TestAppInstance::brokenSocketIsMadeAnew() {
  QFETCH(bool, lockUsable);
  QFETCH(bool, takesNameBack);
  if (!lockUsable) QVERIFY(QDir().mkdir(SingleInstance::LockPath()));
  SingleInstance server;
  QVERIFY(server.Listen());
  const QString path = SingleInstance::SocketPath();
  const QList<int> own = ListeningAt(path);
  QCOMPARE(own.size(), 1);

  // No events are handled until both have happened.
  QVERIFY(QFile::remove(path));
  const int other = RawSocket(path, true);
  QVERIFY(other >= 0);
  const ino_t otherInode = InodeOf(path);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  QVERIFY(null >= 0);
  QCOMPARE(::dup2(null, own.first()), own.first());
  ::close(null);

  // Settled once the copy stopped listening or holds the name again.
  QTRY_VERIFY_WITH_TIMEOUT(!server.IsListening() || InodeOf(path) != otherInode, 20000);
  QCOMPARE(server.IsListening(), takesNameBack);
  QCOMPARE(InodeOf(path) != otherInode, takesNameBack);
  if (takesNameBack) QCOMPARE(Ask(path, {}), QByteArray("OK\n"));
  else QCOMPARE(ListeningAt(path), QList<int>{other});
  ::close(other);
}

int main(int argc, char** argv) {
  if (argc >= 2 && QByteArray(argv[1]).startsWith("--copy")) return RunCopy(argc, argv);
  QCoreApplication app(argc, argv);
  TestAppInstance test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_app_instance.moc"
