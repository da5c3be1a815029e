#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray kMagic("DATOVANE-OPEN 1\0", 16);
const QByteArray kAnswer("OK\n");
constexpr int kDefaultAnswerLimitMs = 30000;
constexpr int kRetryMs = 100;        // between attempts to reach a copy that holds the lock
constexpr int kSweepMs = 500;
constexpr int kAcceptBatch = 64;     // peers taken per wake-up, so a flood cannot starve the rest
constexpr int kRestMs = 200;         // pause after running out of descriptors
int gAnswerLimitMs = 0;

// The runtime folder, when it is this user's and nobody else may enter it.
QString RuntimeFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return {};
  struct stat st {};
  if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return {};
  return dir;
}

// Worked out once: without XDG_RUNTIME_DIR, Qt warns at every look-up.
const QString& TheRuntimeFolder() {
  static const QString dir = RuntimeFolder();
  return dir;
}

bool SameUser(int fd) {
  ucred cred {};
  socklen_t size = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
}  // namespace

struct SingleInstance::Peer {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  QByteArray buffer;
  QElapsedTimer since;      // connected
  QElapsedTimer lastBytes;  // last sent something
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { Close(); }

QString SingleInstance::SocketPath() {
  const QString& dir = TheRuntimeFolder();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("Datovane.socket"));
}

QString SingleInstance::LockPath() {
  const QString& dir = TheRuntimeFolder();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("Datovane.lock"));
}

int SingleInstance::AnswerLimitMs() { return gAnswerLimitMs > 0 ? gAnswerLimitMs : kDefaultAnswerLimitMs; }

void SingleInstance::SetAnswerLimitForTesting(int ms) { gAnswerLimitMs = ms; }

QList<QStringList> SingleInstance::Requests(const QStringList& paths) {
  QList<QStringList> requests{QStringList()};
  qsizetype bytes = kMagic.size() + 1;
  for (const QString& path : paths) {
    const qsizetype size = QFile::encodeName(path).size() + 1;
    if (size - 1 > kMaxPathBytes) continue;
    if (requests.last().size() >= kMaxPaths || bytes + size > kMaxRequestBytes) {
      requests << QStringList();
      bytes = kMagic.size() + 1;
    }
    requests.last() << path;
    bytes += size;
  }
  return requests;
}

QByteArray SingleInstance::Encode(const QStringList& paths) {
  QByteArray bytes = kMagic;
  for (const QString& path : paths) bytes += QFile::encodeName(path) + '\0';
  bytes += '\0';
  return bytes;
}

QStringList SingleInstance::Decode(const QByteArray& bytes, bool* complete, bool* ok) {
  *complete = false;
  *ok = true;
  QStringList paths;
  if (bytes.size() < kMagic.size()) {
    *ok = kMagic.startsWith(bytes);
    return {};
  }
  if (!bytes.startsWith(kMagic) || bytes.size() > kMaxRequestBytes) {
    *ok = false;
    return {};
  }
  qsizetype at = kMagic.size();
  while (at < bytes.size()) {
    const qsizetype end = bytes.indexOf('\0', at);
    if (end < 0) {
      *ok = bytes.size() - at <= kMaxPathBytes;
      return {};
    }
    const QByteArray record = bytes.mid(at, end - at);
    at = end + 1;
    if (record.isEmpty()) {
      // The end mark; nothing may follow it.
      *ok = at == bytes.size();
      *complete = *ok;
      return *ok ? paths : QStringList();
    }
    if (record.size() > kMaxPathBytes || !record.startsWith('/') || paths.size() >= kMaxPaths) {
      *ok = false;
      return {};
    }
    paths << QFile::decodeName(record);
  }
  return {};
}

SingleInstance::Role SingleInstance::Begin(const QStringList& paths) {
  QElapsedTimer clock;
  clock.start();
  // Requests the running copy will take; one it took is not sent again.
  const QList<QStringList> requests = Requests(paths);
  qsizetype sent = 0;
  for (;;) {
    switch (TakeLock()) {
      case Lock::Held:
        Bind(TakeName::Always);
        return Role::Running;
      case Lock::Unavailable:
        // No lock to go by: a copy that answers takes the documents, else this one runs and
        // listens in place of whatever did not answer, so that later starts hand over to it.
        while (sent < requests.size() && HandOver(requests.at(sent))) ++sent;
        if (sent == requests.size()) return Role::HandedOver;
        Bind(TakeName::Always);
        return Role::Running;
      case Lock::Busy:
        break;
    }
    // A copy runs. It may still be making its socket, turning peers away under a flood or
    // be busy: try again until it answers, and never take its place.
    for (qint64 left = AnswerLimitMs() - clock.elapsed(); left > 0 && sent < requests.size();
         left = AnswerLimitMs() - clock.elapsed()) {
      if (!HandOver(requests.at(sent), int(left))) break;
      ++sent;
    }
    if (sent == requests.size()) return Role::HandedOver;
    if (clock.elapsed() + kRetryMs >= AnswerLimitMs()) return Role::NoAnswer;
    QThread::msleep(kRetryMs);
  }
}

bool SingleInstance::HandOver(const QStringList& paths, int timeoutMs) {
  const QString path = SocketPath();
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(Encode(paths));
  QByteArray answer;
  while (answer.size() < kAnswer.size() && socket.state() == QLocalSocket::ConnectedState) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) break;
    if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(int(left));
    else if (!socket.waitForReadyRead(int(left))) break;
    answer += socket.read(kAnswer.size() - answer.size());
  }
  if (socket.isOpen()) answer += socket.read(kAnswer.size() - answer.size());
  socket.abort();
  return answer == kAnswer;
}

SingleInstance::Lock SingleInstance::TakeLock() {
  if (mLockFd >= 0) return Lock::Held;
  const QString path = LockPath();
  if (path.isEmpty()) return Lock::Unavailable;
  // Close-on-exec: a program we start must never keep the lock alive after we end.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) return Lock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    mLockFd = fd;
    return Lock::Held;
  }
  const int err = errno;
  ::close(fd);
  return err == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
}

void SingleInstance::ReleaseLock() {
  if (mLockFd < 0) return;
  ::close(mLockFd);   // frees the lock
  mLockFd = -1;
}

bool SingleInstance::Listen() {
  switch (TakeLock()) {
    case Lock::Held: return Bind(TakeName::Always);
    // Without a usable lock the socket is made again only where the name is free: a start made
    // meanwhile that found no answer runs and listens there, and it keeps the name.
    case Lock::Unavailable: return Bind(TakeName::IfFree);
    case Lock::Busy: break;
  }
  return false;
}

bool SingleInstance::Bind(TakeName take) {
  StopListening();
  mSuspended = false;
  if (!mSweep) {
    mSweep = new QTimer(this);
    mSweep->setInterval(kSweepMs);
    connect(mSweep, &QTimer::timeout, this, &SingleInstance::Sweep);
  }
  // While the socket cannot be made, each sweep tries again.
  const auto rearm = qScopeGuard([this] { RearmSweep(); });
  if (mSpareFd < 0) mSpareFd = OpenSpare();

  const QString path = SocketPath();
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(name.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (take == TakeName::Always) ::unlink(name.constData());
  struct stat st {};
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(name.constData(), 0600) != 0 || ::listen(fd, 64) != 0 ||
      ::lstat(name.constData(), &st) != 0) {
    ::close(fd);
    return false;
  }
  mListenFd = fd;
  mSocketDev = st.st_dev;
  mSocketIno = st.st_ino;
  mListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(mListenNotifier, &QSocketNotifier::activated, this, &SingleInstance::Accept);
  // The folder is watched rather than the name polled: an idle copy sleeps.
  if (!mFolderWatch) {
    mFolderWatch = new QFileSystemWatcher(this);
    connect(mFolderWatch, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::CheckName);
  }
  if (mFolderWatch->directories().isEmpty()) mFolderWatch->addPath(QFileInfo(path).absolutePath());
  return true;
}

bool SingleInstance::IsListening() const { return mListenFd >= 0; }

void SingleInstance::StopListening() {
  if (mListenNotifier) {
    mListenNotifier->setEnabled(false);
    mListenNotifier->deleteLater();
    mListenNotifier = nullptr;
  }
  if (mListenFd < 0) return;
  ::close(mListenFd);
  mListenFd = -1;
  // The name is removed only while it is still our socket.
  const QByteArray name = QFile::encodeName(SocketPath());
  struct stat st {};
  if (!name.isEmpty() && ::lstat(name.constData(), &st) == 0 && st.st_dev == mSocketDev &&
      st.st_ino == mSocketIno)
    ::unlink(name.constData());
}

void SingleInstance::Suspend() {
  mSuspended = true;
  if (mSweep) mSweep->stop();
  while (!mPeers.isEmpty()) Drop(mPeers.last());
  StopListening();
}

void SingleInstance::Close() {
  Suspend();
  if (mSpareFd >= 0) ::close(mSpareFd);
  mSpareFd = -1;
  ReleaseLock();
}

void SingleInstance::Accept() {
  for (int taken = 0; taken < kAcceptBatch && mListenFd >= 0; ++taken) {
    const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int err = errno;
      if (err == EINTR || err == ECONNABORTED || err == EPROTO) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) return;
      if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
        // Out of descriptors: the spare one makes room to take the waiting peer and close it,
        // so it neither wakes us forever nor blocks the queue; failing that, rest a moment.
        if (mSpareFd >= 0) {
          ::close(mSpareFd);
          const int turnedAway = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
          if (turnedAway >= 0) ::close(turnedAway);
          mSpareFd = OpenSpare();
          if (turnedAway >= 0) continue;
        }
        mListenNotifier->setEnabled(false);
        QTimer::singleShot(kRestMs, this, [this] {
          if (mListenNotifier) mListenNotifier->setEnabled(true);
        });
        return;
      }
      // Anything else: a new socket in its place. Without the lock the name may meanwhile be
      // another copy's, which is never taken from it.
      Bind(mLockFd >= 0 ? TakeName::Always : TakeName::IfFree);
      return;
    }
    if (mPeers.size() >= kMaxPeers || !SameUser(fd)) {
      ::close(fd);
      continue;
    }
    auto* peer = new Peer;
    peer->fd = fd;
    peer->since.start();
    peer->lastBytes.start();
    peer->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(peer->notifier, &QSocketNotifier::activated, this, [this, peer] { Read(peer); });
    mPeers << peer;
    RearmSweep();
  }
}

void SingleInstance::Read(Peer* peer) {
  char chunk[16384];
  bool ended = false;   // the sender closed its side; what it sent may still be whole
  for (;;) {
    // One byte past the bound tells an oversized request.
    const qsizetype room = qMin<qsizetype>(qsizetype(sizeof chunk),
                                           kMaxRequestBytes + 1 - peer->buffer.size());
    if (room <= 0) break;
    const ssize_t got = ::read(peer->fd, chunk, size_t(room));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got == 0) {
      ended = true;
      break;
    }
    if (got < 0 || mBuffered + got > kMaxBufferedBytes) {
      Drop(peer);   // a broken connection, or more than we hold for all peers
      return;
    }
    peer->buffer.append(chunk, got);
    mBuffered += got;
    peer->lastBytes.restart();
  }
  bool complete = false;
  bool ok = false;
  const QStringList paths = Decode(peer->buffer, &complete, &ok);
  if (!ok || (!complete && ended)) {
    Drop(peer);   // malformed, or gone before the end of its request
    return;
  }
  if (!complete) return;
  ::send(peer->fd, kAnswer.constData(), size_t(kAnswer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
  Drop(peer);
  // Answered first, so the sender is never kept waiting by what opening the documents shows.
  emit documentsHandedOver(paths);
}

void SingleInstance::Drop(Peer* peer) {
  mPeers.removeOne(peer);
  mBuffered -= peer->buffer.size();
  // Its notifier may be the one whose signal is running now.
  peer->notifier->setEnabled(false);
  peer->notifier->deleteLater();
  ::close(peer->fd);
  delete peer;
  RearmSweep();
}

void SingleInstance::RearmSweep() {
  // Peers have bounds to keep; a copy holding the lock without its socket tries again.
  const bool needed = !mPeers.isEmpty() || (!mSuspended && mLockFd >= 0 && mListenFd < 0);
  if (!mSweep || needed == mSweep->isActive()) return;
  if (needed) mSweep->start();
  else mSweep->stop();
}

bool SingleInstance::NameIsOurs() const {
  const QByteArray name = QFile::encodeName(SocketPath());
  struct stat st {};
  return mListenFd >= 0 && !name.isEmpty() && ::lstat(name.constData(), &st) == 0 &&
         st.st_dev == mSocketDev && st.st_ino == mSocketIno;
}

void SingleInstance::CheckName() {
  // Listening anew when the name was removed or taken.
  if (!mSuspended && mLockFd >= 0 && !NameIsOurs()) Bind(TakeName::Always);
}

void SingleInstance::Sweep() {
  QList<Peer*> done;
  for (Peer* peer : std::as_const(mPeers))
    if (peer->lastBytes.hasExpired(kPeerSilenceMs) || peer->since.hasExpired(kPeerLimitMs)) done << peer;
  for (Peer* peer : done) Drop(peer);
  // Listening anew when the socket could not be made, or its name was removed or taken.
  CheckName();
}
