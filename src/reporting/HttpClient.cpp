#include "reporting/HttpClient.h"
#include "BuildConfig.h"
#include "reporting/HttpAnswer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <memory>
#include <utility>

namespace {
QString gServerBase;
int gSecondMs = 1000;
// What the network thread may read ahead of us. Without a limit it keeps reading a chunked
// body for as long as the server keeps sending, however small our own cap is.
constexpr qint64 kReadAheadBytes = 64 * 1024;

void LimitReadAhead(QNetworkReply* reply) {
  reply->setReadBufferSize(kReadAheadBytes);
  // A request with a body reaches the network thread only on the next turn of the event loop,
  // and a limit set before that is lost: set it again once that turn has come.
  QMetaObject::invokeMethod(
      reply, [reply] { reply->setReadBufferSize(kReadAheadBytes); }, Qt::QueuedConnection);
}

QNetworkRequest MakeRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setRawHeader("Accept", "*/*");
  request.setRawHeader("Accept-Language", "en");
  return request;
}

// The network layer's number for a socket's failure, so that a post and a Get report alike.
int ErrorOfSocket(QAbstractSocket::SocketError error) {
  switch (error) {
  case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
  case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
  case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
  case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
  case QAbstractSocket::TemporaryError: return QNetworkReply::TemporaryNetworkFailureError;
  case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
  case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
  case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
  case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
  case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
  case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
  case QAbstractSocket::SslHandshakeFailedError:
  case QAbstractSocket::SslInternalError:
  case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
  default: return QNetworkReply::UnknownNetworkError;
  }
}

// The request line and headers of a form post of bodyBytes bytes.
QByteArray PostHead(const QUrl& url, qsizetype bodyBytes) {
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() != -1) host += ':' + QByteArray::number(url.port());
  return "POST " + target + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" +
         "Content-Type: application/x-www-form-urlencoded\r\n" +
         "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n" +
         "Accept: */*\r\nAccept-Language: en\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n\r\n";
}

bool IsLoopback(const QUrl& url) {
  const QHostAddress host(url.host());
  return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

void UseNoProxyForLoopback(QNetworkAccessManager* manager, const QUrl& url) {
  if (IsLoopback(url)) manager->setProxy(QNetworkProxy::NoProxy);
}
}  // namespace

HTTPSocket::HTTPSocket(QObject* parent)
    : QObject(parent), mManager(new QNetworkAccessManager(this)), mGetLimit(new QTimer(this)) {
  mGetLimit->setSingleShot(true);
  connect(mGetLimit, &QTimer::timeout, this, [this] {
    if (!mReply || mReply->isFinished()) return;
    mGaveUp = true;
    mReply->abort();  // finished follows, and FinishGet reports the error
  });
}

HTTPSocket::~HTTPSocket() { Close(); }

QString HTTPSocket::ServerBaseUrl() {
  QString base = gServerBase.isEmpty() ? QStringLiteral(DATOVANE_SERVER_URL) : gServerBase;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

void HTTPSocket::SetServerBaseUrl(const QString& url) { gServerBase = url; }

QString HTTPSocket::ServerUrl(const QString& path) { return ServerBaseUrl() + path; }

void HTTPSocket::SetSecondForTesting(int milliseconds) { gSecondMs = milliseconds > 0 ? milliseconds : 1000; }

QByteArray HTTPSocket::EncodeForm(const FormFields& form) {
  auto enc = [](const QString& s) {
    // Everything but letters, digits and "-._~" is escaped; a blank becomes "+".
    QByteArray e = s.toUtf8().toPercentEncoding(QByteArray(" "));
    e.replace(' ', '+');
    return e;
  };
  QByteArray out;
  for (const auto& field : form) {
    if (!out.isEmpty()) out += '&';
    out += enc(field.first) + '=' + enc(field.second);
  }
  return out;
}

void HTTPSocket::SetFormData(const FormFields& form) { mForm = EncodeForm(form); }

namespace {
// The error the network layer derives from an HTTP status of 400 or more.
QNetworkReply::NetworkError ErrorOfStatus(int status) {
  switch (status) {
  case 400: case 418: return QNetworkReply::ProtocolInvalidOperationError;
  case 401: return QNetworkReply::AuthenticationRequiredError;
  case 403: return QNetworkReply::ContentAccessDenied;
  case 404: return QNetworkReply::ContentNotFoundError;
  case 405: return QNetworkReply::ContentOperationNotPermittedError;
  case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
  case 409: return QNetworkReply::ContentConflictError;
  case 410: return QNetworkReply::ContentGoneError;
  case 500: return QNetworkReply::InternalServerError;
  case 501: return QNetworkReply::OperationNotImplementedError;
  case 503: return QNetworkReply::ServiceUnavailableError;
  default: return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
  }
}
}  // namespace

int HTTPSocket::ErrorNumber(QNetworkReply* reply, int status) {
  const QNetworkReply::NetworkError e = reply->error();
  if (e == QNetworkReply::NoError) return 0;
  // An error that only restates the HTTP status is no transport failure: the exchange ended.
  if (status >= 400 && e == ErrorOfStatus(status)) return 0;
  return int(e);
}

QString HTTPSocket::Post(const QString& address, int timeoutSeconds) {
  Close();
  mErrorCode = 0;
  mStatusCode = 0;
  mBody.clear();
  mTooLong = false;

  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QLatin1String("https");
  if (!secure && scheme != QLatin1String("http")) {
    mErrorCode = int(QNetworkReply::ProtocolUnknownError);
    return {};
  }
  if (url.host().isEmpty()) {
    mErrorCode = int(QNetworkReply::HostNotFoundError);
    return {};
  }
  // A socket of its own rather than the network layer's: only here do the bytes of the
  // headers show as they arrive, and each of them is progress.
#if QT_CONFIG(ssl)
  std::unique_ptr<QTcpSocket> socket(secure ? new QSslSocket : new QTcpSocket);
#else
  if (secure) {
    mErrorCode = int(QNetworkReply::ProtocolUnknownError);
    return {};
  }
  auto socket = std::make_unique<QTcpSocket>();
#endif
  if (IsLoopback(url)) socket->setProxy(QNetworkProxy::NoProxy);
  socket->setReadBufferSize(kReadAheadBytes);
  const QByteArray request = PostHead(url, mForm.size()) + mForm;
  mPost = socket.get();

  QEventLoop loop;
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(qMax(1, timeoutSeconds) * gSecondMs);
  AnswerReader reader(mMaxBody);
  bool ended = false;
  bool gaveUp = false;
  int error = 0;
  auto end = [&](int code) {
    if (ended) return;
    ended = true;
    error = code;
    idle.stop();
    loop.quit();
    socket->abort();
  };
  auto giveUp = [&] {
    if (ended) return;
    gaveUp = true;
    end(-1);
  };
  auto progress = [&] {
    if (!ended) idle.start();
  };
  auto feed = [&] {
    const QByteArray data = socket->readAll();
    if (data.isEmpty() || ended) return;
    progress();
    reader.Feed(data, [&](QByteArrayView part) {
      const qint64 room = mMaxBody - mBody.size();
      mBody += part.first(qBound<qint64>(0, room, part.size()));
      if (part.size() > room) mTooLong = true;
    });
    if (mTooLong || reader.TooLong()) {
      mTooLong = true;
      giveUp();
    } else if (reader.Failed()) {
      end(int(QNetworkReply::ProtocolFailure));
    } else if (reader.Done()) {
      end(0);
    }
  };
  auto send = [&] {
    progress();
    socket->write(request);
  };
  QObject::connect(&idle, &QTimer::timeout, &loop, giveUp);
  QObject::connect(socket.get(), &QAbstractSocket::hostFound, &loop, progress);
  QObject::connect(socket.get(), &QAbstractSocket::bytesWritten, &loop, progress);
  QObject::connect(socket.get(), &QIODevice::readyRead, &loop, feed);
  QObject::connect(socket.get(), &QAbstractSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState state) {
    if (state != QAbstractSocket::UnconnectedState || ended) return;
    feed();
    if (ended) return;
    if (!mPost) end(int(QNetworkReply::OperationCanceledError));  // Close() during the wait
    else if (reader.Done() || reader.EndsAtClose()) end(0);
    else if (socket->error() != QAbstractSocket::UnknownSocketError) end(ErrorOfSocket(socket->error()));
    else end(int(QNetworkReply::RemoteHostClosedError));
  });
  const quint16 port = quint16(url.port(secure ? 443 : 80));
#if QT_CONFIG(ssl)
  if (secure) {
    auto* ssl = static_cast<QSslSocket*>(socket.get());
    QObject::connect(ssl, &QAbstractSocket::connected, &loop, progress);
    QObject::connect(ssl, &QSslSocket::encrypted, &loop, send);
    ssl->connectToHostEncrypted(url.host(), port);
  } else
#endif
  {
    QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, send);
    socket->connectToHost(url.host(), port);
  }

  // No overall limit: a slow server that keeps making progress is waited for.
  idle.start();
  if (!ended) loop.exec(Yield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);

  mPost = nullptr;
  socket->disconnect();
  socket->abort();
  mStatusCode = reader.Status();
  mErrorCode = gaveUp ? -1 : error;
  return QString::fromUtf8(mBody);
}

void HTTPSocket::Get(const QString& address) {
  Close();
  mErrorCode = 0;
  mStatusCode = 0;
  mBody.clear();
  mTooLong = false;
  mGaveUp = false;
  mUrl = address;

  const QUrl url(address);
  UseNoProxyForLoopback(mManager, url);
  QNetworkRequest request = MakeRequest(url);
  request.setTransferTimeout(qMax(1, mGetTimeoutSeconds) * gSecondMs);
  mReply = mManager->get(request);
  LimitReadAhead(mReply);
  // The transfer time-out restarts with every byte; this one does not.
  mGetLimit->start(qMax(1, mGetOverallSeconds) * gSecondMs);
  connect(mReply, &QNetworkReply::readyRead, this, [this] {
    if (!mReply) return;
    const QByteArray chunk = mReply->readAll();
    if (mBody.size() + chunk.size() > mMaxBody) {
      mTooLong = true;
      mReply->abort();
      return;
    }
    mBody += chunk;
  });
  connect(mReply, &QNetworkReply::finished, this, &HTTPSocket::FinishGet);
}

void HTTPSocket::FinishGet() {
  QNetworkReply* reply = mReply;
  if (!reply) return;
  mGetLimit->stop();
  mReply = nullptr;
  reply->disconnect(this);
  reply->deleteLater();
  if (!mTooLong && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    if (mBody.size() + rest.size() > mMaxBody) mTooLong = true;
    else mBody += rest;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  mStatusCode = status.isValid() ? status.toInt() : 0;
  mErrorCode = (mTooLong || mGaveUp) ? -1 : ErrorNumber(reply, mStatusCode);
  if (mErrorCode != 0) {
    Event_Error(mErrorCode);
    return;
  }
  HttpHeaders headers;
  for (const auto& pair : reply->rawHeaderPairs()) headers << pair;
  Event_PageReceived(mUrl, mStatusCode, headers, QString::fromUtf8(mBody));
}

void HTTPSocket::Close() {
  mGetLimit->stop();
  if (QAbstractSocket* post = std::exchange(mPost, nullptr)) post->abort();
  if (!mReply) return;
  QNetworkReply* reply = mReply;
  mReply = nullptr;
  reply->disconnect(this);
  if (!reply->isFinished()) reply->abort();
  reply->deleteLater();
}

void HTTPSocket::Event_PageReceived(const QString&, int, const HttpHeaders&, const QString&) {}

void HTTPSocket::Event_Error(int) {}
