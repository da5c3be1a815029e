#pragma once
// HTTPSocket: the program's HTTP client over QNetworkAccessManager.
//  - Get: returns at once; the page arrives later in Event_PageReceived on the event loop. It
//    gives up after a time-out without progress, after an overall limit, or when the reply
//    grows past a size limit.
//  - Post: a form post that waits for the reply while the user interface keeps running, and
//    gives up after a time-out without progress (the time restarts when connecting starts, as
//    the request goes out, when a TLS handshake is done, when the reply's headers are complete
//    and whenever more of its body arrives) or when the reply grows past a size limit. It has
//    no overall limit: a slow server that keeps making progress is waited for, however long.
//    It is sent once, never again on its own.
// Either way the network layer reads only a little ahead of the size check, whatever the
// transfer encoding, so an endless reply costs no more memory than the size limit. Time is
// another matter: a fast endless reply ends at the size limit at once, but a slow one holds a
// Get until its overall limit and a Post until the size limit is reached, however long that
// takes.
// Afterwards ErrorCode() is 0 after a normal end, -1 when the socket gave up, otherwise the
// network layer's error number; HTTPStatusCode() is 0 when no status line arrived.
// Redirects are never followed: a redirect is an answer like any other.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
using FormFields = QList<QPair<QString, QString>>;

class HTTPSocket : public QObject {
  Q_OBJECT
public:
  explicit HTTPSocket(QObject* parent = nullptr);
  ~HTTPSocket() override;

  // True: a waiting Post keeps serving user-interface events (input included).
  bool Yield = true;

  void SetFormData(const FormFields& form);
  // application/x-www-form-urlencoded text of a form (UTF-8, blank as "+").
  static QByteArray EncodeForm(const FormFields& form);

  // Synchronous form post; returns the reply's body as text (what arrived, on failure).
  QString Post(const QString& url, int timeoutSeconds);
  // Asynchronous GET; a pending request of this socket is dropped first.
  void Get(const QString& url);
  // Drops a pending request without any event.
  void Close();
  bool IsBusy() const { return mReply != nullptr || mPost != nullptr; }

  int ErrorCode() const { return mErrorCode; }
  int HTTPStatusCode() const { return mStatusCode; }

  // Replies longer than this are refused (Post: cut and given up; Get: an error).
  void SetMaxBodyBytes(qint64 bytes) { mMaxBody = bytes; }

  // The maker's server: a base address set at build time; tests point it elsewhere.
  static QString ServerBaseUrl();
  static void SetServerBaseUrl(const QString& url);  // empty: back to the built-in one
  // Base address joined with an absolute path ("/version/Datovane.ver").
  static QString ServerUrl(const QString& path);
  // Milliseconds in one "second" of every time-out (tests shorten it); 0 restores 1000.
  static void SetSecondForTesting(int milliseconds);

protected:
  // The ends of a Get; by default nothing happens.
  virtual void Event_PageReceived(const QString& url, int status, const HttpHeaders& headers,
                                  const QString& body);
  virtual void Event_Error(int code);

private:
  void FinishGet();
  static int ErrorNumber(QNetworkReply* reply, int status);

  QNetworkAccessManager* mManager;
  QTimer* mGetLimit;  // overall limit of a Get
  QNetworkReply* mReply = nullptr;
  QNetworkReply* mPost = nullptr;  // reply of a waiting Post
  QByteArray mForm;
  QByteArray mBody;
  QString mUrl;
  bool mTooLong = false;
  bool mGaveUp = false;
  int mErrorCode = 0;
  int mStatusCode = 0;
  qint64 mMaxBody = 1024 * 1024;
  int mGetOverallSeconds = 60;   // overall limit of a Get
  int mGetTimeoutSeconds = 30;   // no-progress limit of a Get
};
