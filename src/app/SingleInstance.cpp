#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kMagic("DATOVANE-OPEN 1\0", 16);
const QByteArray kAnswer("OK\n");
constexpr int kPeerTimeoutMs = 10000;   // a peer that stops half-way is dropped
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { Close(); }

QString SingleInstance::SocketPath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return {};
  // Only a folder of this user's that nobody else may enter holds the socket.
  struct stat st {};
  if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return {};
  return QDir(dir).filePath(QStringLiteral("Datovane.socket"));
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
  while (answer.size() < kAnswer.size()) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) break;
    if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(int(left));
    else if (!socket.waitForReadyRead(int(left))) break;
    answer += socket.read(kAnswer.size() - answer.size());
  }
  socket.abort();
  return answer == kAnswer;
}

bool SingleInstance::Listen() {
  Close();
  const QString path = SocketPath();
  if (path.isEmpty()) return false;
  mServer = new QLocalServer(this);
  mServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  if (mServer->listen(path)) return true;
  // Left by a copy that was killed, or one that no longer answers: this copy takes over.
  QLocalServer::removeServer(path);
  if (mServer->listen(path)) return true;
  delete mServer;
  mServer = nullptr;
  return false;
}

bool SingleInstance::IsListening() const { return mServer && mServer->isListening(); }

void SingleInstance::Close() {
  if (!mServer) return;
  mServer->close();
  delete mServer;
  mServer = nullptr;
}

void SingleInstance::Accept() {
  while (mServer && mServer->hasPendingConnections()) {
    QLocalSocket* socket = mServer->nextPendingConnection();
    if (!socket) break;
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kPeerTimeoutMs, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    Read(socket);
  }
}

void SingleInstance::Read(QLocalSocket* socket) {
  QByteArray buffer = socket->property("dvRequest").toByteArray();
  buffer += socket->read(kMaxRequestBytes + 1 - buffer.size());
  bool complete = false;
  bool ok = false;
  const QStringList paths = Decode(buffer, &complete, &ok);
  if (!ok) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  if (!complete) {
    socket->setProperty("dvRequest", buffer);
    return;
  }
  socket->setProperty("dvRequest", QVariant());
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  socket->write(kAnswer);
  socket->flush();
  socket->disconnectFromServer();
  // Answered first, so the sender is never kept waiting by what opening the documents shows.
  emit documentsHandedOver(paths);
}
