#include "reporting/HttpClient.h"
#include "BuildConfig.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <utility>

namespace {
QString gServerBase;
int gSecondMs = 1000;
// What the network thread may read ahead of us. Without a limit it keeps reading a chunked
// body for as long as the server keeps sending, however small our own cap is.
constexpr qint64 kReadAheadBytes = 64 * 1024;

void LimitReadAhead(QNetworkReply* reply) {
  // A GET is handed to the network thread inside get(), so this reaches it at once.
  reply->setReadBufferSize(kReadAheadBytes);
  // The post (its body unbuffered) is handed over only on the next turn of the event loop, and
  // a limit set before that is lost: set it again once that turn has come. For a GET this only
  // repeats the limit.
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

// Upload data that can be read once only. After an answer it cannot read (a broken status
// line, a connection closed inside the headers) the network layer sends the request again on
// its own, several times; with nothing to read a second time it reports an error instead, so
// one click posts one report.
class ReadOnceDevice : public QIODevice {
public:
  ReadOnceDevice(const QByteArray& data, QObject* parent) : QIODevice(parent), mData(data) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }
  qint64 bytesAvailable() const override { return mData.size() - mPos + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return mPos >= mData.size() && QIODevice::bytesAvailable() == 0; }

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = qMin<qint64>(maxSize, mData.size() - mPos);
    if (n <= 0) return mPos >= mData.size() ? -1 : 0;
    std::memcpy(data, mData.constData() + mPos, size_t(n));
    mPos += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray mData;
  qint64 mPos = 0;
};

void UseNoProxyForLoopback(QNetworkAccessManager* manager, const QUrl& url) {
  const QHostAddress host(url.host());
  if (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()))
    manager->setProxy(QNetworkProxy::NoProxy);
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
  UseNoProxyForLoopback(mManager, url);
  QNetworkRequest request = MakeRequest(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, mForm.size());
  // Unbuffered, the network layer cannot send the body a second time from a copy of its own.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  auto* upload = new ReadOnceDevice(mForm, this);
  QNetworkReply* reply = mManager->post(request, upload);
  upload->setParent(reply);
  LimitReadAhead(reply);
  mPost = reply;

  QEventLoop loop;
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(qMax(1, timeoutSeconds) * gSecondMs);
  bool gaveUp = false;
  auto giveUp = [&] {
    if (reply->isFinished()) return;
    gaveUp = true;
    reply->abort();  // finished follows at once
  };
  auto progress = [&] { idle.start(); };
  QObject::connect(&idle, &QTimer::timeout, &loop, giveUp);
  // Signs of progress: connecting started, every piece of the request going out (requestSent
  // adds nothing: it comes with the first piece), the TLS handshake done, the headers of the
  // reply complete and every piece of its body.
  QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &loop, progress);
  QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, progress);
  QObject::connect(reply, &QNetworkReply::encrypted, &loop, progress);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, progress);
  // Keeps what fits under the size limit; false once the reply has grown past it.
  auto keep = [&](const QByteArray& chunk) {
    const qint64 room = mMaxBody - mBody.size();
    mBody += chunk.left(qMax<qint64>(0, room));
    if (chunk.size() > room) mTooLong = true;
    return !mTooLong;
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    progress();
    if (!keep(reply->readAll())) giveUp();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

  // No overall limit: a slow server that keeps making progress is waited for.
  idle.start();
  if (!reply->isFinished()) loop.exec(Yield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);

  mPost = nullptr;
  if (!gaveUp && reply->bytesAvailable() > 0) keep(reply->readAll());
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  mStatusCode = status.isValid() ? status.toInt() : 0;
  mErrorCode = (gaveUp || mTooLong) ? -1 : ErrorNumber(reply, mStatusCode);
  // The body that may not go out twice refused a rewind. The network layer asks for one to
  // follow a 307 or 308, which is never followed: with all of its body that answer ended the
  // exchange, as a Get's does. Otherwise it wanted to send the request again after an answer
  // it could not read, and a Get, which does so, ends such an exchange as a closed connection.
  if (mErrorCode == int(QNetworkReply::ContentReSendError)) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool whole = !length.isValid() || length.toLongLong() == mBody.size();
    const bool redirect = mStatusCode == 307 || mStatusCode == 308;
    mErrorCode = redirect && whole ? 0 : int(QNetworkReply::RemoteHostClosedError);
  }
  QObject::disconnect(reply, nullptr, &loop, nullptr);
  reply->deleteLater();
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
  // A waiting Post ends with the abort and drops its reply itself.
  if (QNetworkReply* post = std::exchange(mPost, nullptr)) post->abort();
  if (!mReply) return;
  QNetworkReply* reply = mReply;
  mReply = nullptr;
  reply->disconnect(this);
  if (!reply->isFinished()) reply->abort();
  reply->deleteLater();
}

void HTTPSocket::Event_PageReceived(const QString&, int, const HttpHeaders&, const QString&) {}

void HTTPSocket::Event_Error(int) {}
