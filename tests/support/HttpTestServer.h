#pragma once
// A real HTTP server on 127.0.0.1 (a free port) for tests, answering from a per-path script:
// status, headers, body, a delay before the answer, a slow drip of the body (and of the
// headers), a stall after part of it, a redirect, a connection closed without any answer, raw
// bytes of any shape, or a chunked body that never ends. It runs on the test's thread, so it answers while the code
// under test waits in an event loop.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <atomic>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

class HttpTestServer : public QObject {
  Q_OBJECT
public:
  struct Reply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides Content-Length
    QByteArray body;
    int delayMs = 0;            // pause before the status line
    int dripBytes = 0;          // send the body this many bytes at a time...
    int dripIntervalMs = 0;     // ...with this pause between the pieces
    qint64 stallAfter = -1;     // send only this many body bytes, then keep the line open
    // The status line and headers drip in the same pieces as the body, and stallAfter counts
    // their bytes too.
    bool dripHead = false;
    QByteArray redirectTo;      // answer 302 with this Location
    bool closeWithoutReply = false;
    bool sendContentLength = true;
    QByteArray raw;             // when set: these exact bytes instead of a reply, then close
    // When set: "200" over HTTP/1.1 with Transfer-Encoding: chunked and chunks of this many
    // bytes for as long as the client keeps the connection open, written from a thread of
    // its own as fast as the connection takes them (a hostile server, not one that waits for
    // the test's event loop).
    int endlessChunkBytes = 0;
    // Once the answer has started, keeps the test's thread (where the client's handlers run
    // too) busy this long, as a slow user interface would.
    int busyAfterAnswerMs = 0;
  };
  struct Request {
    QByteArray method;
    // The request target as sent: a path, or the whole address ("http://host/path") when the
    // client takes the server for its proxy. Either way the script of its path answers.
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    // The body decoded as application/x-www-form-urlencoded, in field order.
    QList<QPair<QString, QString>> formFields() const;
    QMap<QString, QString> form() const;
  };

  explicit HttpTestServer(QObject* parent = nullptr);
  ~HttpTestServer() override;

  quint16 port() const;
  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  void on(const QByteArray& path, const Reply& reply);
  void setDefault(const Reply& reply);  // for paths without a script (default: 404)
  QList<Request> requests() const { return mRequests; }
  // Runs the event loop until n requests arrived or the time ran out.
  bool waitForRequests(int n, int timeoutMs = 5000);

  // Bytes of endless replies that reached the client's side of the connection (handed to the
  // kernel), and how many such connections are still open.
  qint64 endlessBytesSent() const { return mEndlessSent; }
  int endlessOpen() const { return mEndlessOpen; }

  // A loopback port with nothing listening, for refused connections.
  static quint16 unusedPort();
  // Standard form decoding ("+" is a blank, %XX a byte, UTF-8).
  static QList<QPair<QString, QString>> decodeForm(const QByteArray& body);

private:
  void onNewConnection();
  void onReadable(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const Request& request);
  void sendEndless(QTcpSocket* socket, int chunkBytes);

  QTcpServer* mServer;
  QMap<QByteArray, Reply> mScripts;
  Reply mDefault;
  QList<Request> mRequests;
  QMap<QTcpSocket*, QByteArray> mBuffers;
  std::atomic<qint64> mEndlessSent{0};
  std::atomic<int> mEndlessOpen{0};
  std::vector<std::pair<int, std::thread>> mEndless;  // each writer with its own descriptor
};
