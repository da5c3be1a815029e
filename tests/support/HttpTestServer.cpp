/*
 * Serves HTTP on a free loopback port from the test's own thread. onNewConnection keeps a byte
 * buffer for each accepted socket, and onReadable adds to it until the headers and a body of
 * Content-Length bytes have arrived. It then records the Request and hands it to answer, which
 * looks up the Reply scripted for the path, or the 404 default. The reply is written at once,
 * after a delay, dripped by a timer, cut short to stall, or streamed without end from a writer
 * thread on a copy of the descriptor. Each connection serves exactly one request, and the
 * destructor stops and joins every endless writer.
 */
#include "support/HttpTestServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Gives the reason phrase for the status line; any status not listed gets the word "Status".
QByteArray ReasonOf(int status) {
  switch (status) {
  case 200: return "OK";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}
}  // namespace

QByteArray HttpTestServer::Request::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

QList<QPair<QString, QString>> HttpTestServer::decodeForm(const QByteArray& body) {
  QList<QPair<QString, QString>> out;
  if (body.isEmpty()) return out;
  // '+' becomes a blank before percent-decoding, so an encoded "%2B" stays a plus: "a+b=c%2Bd"
  // gives ("a b", "c+d"). A piece without '=' gives a key with an empty value, and an empty piece
  // (as in "a&&b") gives an empty pair.
  for (QByteArray pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    QByteArray k = eq < 0 ? pair : pair.left(eq);
    QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    k.replace('+', ' ');
    v.replace('+', ' ');
    out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                QString::fromUtf8(QByteArray::fromPercentEncoding(v))});
  }
  return out;
}

QList<QPair<QString, QString>> HttpTestServer::Request::formFields() const { return decodeForm(body); }

QMap<QString, QString> HttpTestServer::Request::form() const {
  QMap<QString, QString> m;
  // With a repeated field name, the later value replaces the earlier one.
  for (const auto& f : formFields()) m.insert(f.first, f.second);
  return m;
}

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent), mServer(new QTcpServer(this)) {
  mDefault.status = 404;
  mDefault.body = "<html><body>Not Found</body></html>";
  // Port 0 lets the system choose a free port, which port() reports afterwards.
  mServer->listen(QHostAddress::LocalHost, 0);
  connect(mServer, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer() {
  // Shutting the descriptor down makes a writer's blocked send or poll fail so that join returns.
  // The descriptor is closed only after the join, so its number cannot be reused while the writer
  // still sends on it.
  for (auto& [fd, writer] : mEndless) {
    ::shutdown(fd, SHUT_RDWR);
    writer.join();
    ::close(fd);
  }
}

quint16 HttpTestServer::port() const { return mServer->serverPort(); }

QString HttpTestServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void HttpTestServer::on(const QByteArray& path, const Reply& reply) { mScripts.insert(path, reply); }

void HttpTestServer::setDefault(const Reply& reply) { mDefault = reply; }

bool HttpTestServer::waitForRequests(int n, int timeoutMs) {
  return QTest::qWaitFor([&] { return mRequests.size() >= n; }, timeoutMs);
}

quint16 HttpTestServer::unusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  // Once the probe closes, nothing listens on the port, so a connection to it is refused.
  probe.close();
  return port;
}

void HttpTestServer::onNewConnection() {
  // Drains every pending connection, since one signal can stand for several.
  while (QTcpSocket* socket = mServer->nextPendingConnection()) {
    // Parenting the socket to the server deletes it with the server if the peer never disconnects.
    socket->setParent(this);
    mBuffers.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      mBuffers.remove(socket);
      socket->deleteLater();
    });
  }
}

void HttpTestServer::onReadable(QTcpSocket* socket) {
  // A socket whose request was already answered has no buffer, so any further bytes on it are
  // ignored.
  if (!mBuffers.contains(socket)) return;
  QByteArray& buffer = mBuffers[socket];
  buffer += socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return;
  Request request;
  // Lines are split on '\n' and then trimmed, which also drops the '\r' of each CRLF.
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.path = first.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  // A missing or unparsable Content-Length reads as 0, so the request then has no body.
  length = request.header("Content-Length").toLongLong();
  // Waits for the whole body. With the blank line found at index 100 and a Content-Length of 10,
  // at least 114 bytes must be buffered, and the body is mid(104, 10).
  if (buffer.size() < end + 4 + length) return;
  request.body = buffer.mid(end + 4, length);
  buffer.clear();
  mBuffers.remove(socket);  // one request per connection
  mRequests.append(request);
  answer(socket, request);
}

void HttpTestServer::answer(QTcpSocket* socket, const Request& request) {
  const QByteArray path = QUrl(QString::fromLatin1(request.path)).path().toLatin1();
  const Reply reply = mScripts.value(path, mDefault);
  // Guards against the socket being deleted, on disconnect, before a delayed send runs.
  QPointer<QTcpSocket> guard(socket);

  auto send = [this, guard, reply] {
    if (!guard) return;
    if (reply.busyAfterAnswerMs > 0)
      QTimer::singleShot(0, this, [ms = reply.busyAfterAnswerMs] { QThread::msleep(ulong(ms)); });
    if (reply.closeWithoutReply) {
      guard->disconnectFromHost();
      return;
    }
    if (reply.endlessChunkBytes > 0) {
      sendEndless(guard, reply.endlessChunkBytes);
      return;
    }
    if (!reply.raw.isEmpty()) {
      guard->write(reply.raw);
      guard->disconnectFromHost();
      return;
    }
    int status = reply.status;
    QByteArray head;
    QList<QPair<QByteArray, QByteArray>> headers = reply.headers;
    if (!reply.redirectTo.isEmpty()) {
      status = 302;
      headers.append(qMakePair(QByteArray("Location"), reply.redirectTo));
    }
    head += "HTTP/1.0 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
    // Prepended so that Content-Type is always the first header, ahead of the scripted ones.
    headers.prepend(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    if (reply.sendContentLength) headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(reply.body.size())));
    headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    for (const auto& h : headers) head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";

    QByteArray body = reply.body;
    const bool dripHead = reply.dripHead && reply.dripBytes > 0;
    // With dripHead, the head becomes part of the dripped bytes, so stallAfter below counts the
    // head's bytes as well.
    if (dripHead)
      body.prepend(head);
    else
      guard->write(head);
    const bool stall = reply.stallAfter >= 0;
    // A stalled reply keeps the connection open and never disconnects.
    if (stall) body = body.left(reply.stallAfter);
    if (reply.dripBytes <= 0) {
      guard->write(body);
      if (!stall) guard->disconnectFromHost();
      return;
    }
    auto* timer = new QTimer(guard);
    // The offset is shared so that each timeout continues where the last one stopped. With
    // dripBytes 4 and a 10-byte body, the pieces are 4, 4 and 2 bytes, and the timer stops once
    // the offset reaches 12.
    auto offset = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, guard, [guard, timer, body, offset, stall, reply] {
      guard->write(body.mid(*offset, reply.dripBytes));
      *offset += reply.dripBytes;
      if (*offset >= body.size()) {
        timer->stop();
        if (!stall) guard->disconnectFromHost();
      }
    });
    timer->start(reply.dripIntervalMs);
  };
  if (reply.delayMs > 0)
    QTimer::singleShot(reply.delayMs, this, send);
  else
    send();
}

void HttpTestServer::sendEndless(QTcpSocket* socket, int chunkBytes) {
  // The writer owns a copy of the descriptor (non-blocking, like the socket's) and waits for
  // room with poll(): it ends when the client has gone (the send fails) or when the server
  // is destroyed (shut down below).
  const int fd = ::dup(int(socket->socketDescriptor()));
  if (fd < 0) return;
  // Counted before the thread starts, so endlessOpen() includes this connection at once.
  ++mEndlessOpen;
  // One chunked-encoding chunk: the size in hex, CRLF, the data, CRLF. A chunkBytes of 16 gives
  // "10\r\n", then 16 'v' bytes, then "\r\n".
  const QByteArray chunk = QByteArray::number(chunkBytes, 16) + "\r\n" + QByteArray(chunkBytes, 'v') + "\r\n";
  std::thread writer([this, fd, chunk] {
    auto sendAll = [&](const QByteArray& data) {
      for (qsizetype done = 0; done < data.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          pollfd room{fd, POLLOUT, 0};
          // Waits up to a second for room, then tries the send again. An error flag on the
          // descriptor ends the writer.
          if (::poll(&room, 1, 1000) < 0 && errno != EINTR) return false;
          if (room.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
          continue;
        }
        if (n <= 0) return false;
        done += n;
        mEndlessSent += n;
      }
      return true;
    };
    if (sendAll("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"))
      while (sendAll(chunk)) {}
    --mEndlessOpen;
  });
  mEndless.emplace_back(fd, std::move(writer));
}
