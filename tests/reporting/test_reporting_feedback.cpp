// The feedback form and its post against a real local HTTP server.
#include "reporting/HttpClient.h"
#include "reporting/SystemModule.h"
#include "support/HttpTestServer.h"
#include <QNetworkReply>
#include <QtTest>

#include <optional>

using Fields = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Fields)

namespace {
// A host name that is never looked up on the network: at 263 bytes it is longer than the 255 a
// DNS name may have, so the C library's resolver cannot put it into a query and the lookup
// fails without sending one. Posts to other hosts that the tests make use it too, so that not
// even a stray lookup leaves the machine.
QString UnresolvableHost() {
  QStringList labels(4, QString(63, QLatin1Char('a')));
  labels << QStringLiteral("invalid");
  return labels.join(QLatin1Char('.'));
}

// Sets the proxy variables of the environment for one post (unset when empty) and puts the old
// values back afterwards. They are read when a request asks for its proxy, not at start-up.
class ProxyEnvironment {
public:
  explicit ProxyEnvironment(const QByteArray& httpProxy) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
      mSaved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
      qunsetenv(name);
    }
    if (!httpProxy.isEmpty()) qputenv("http_proxy", httpProxy);
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : mSaved) {
      if (value) qputenv(name, *value);
      else qunsetenv(name);
    }
  }

private:
  QList<QPair<const char*, std::optional<QByteArray>>> mSaved;
};
}  // namespace

class TestReportingFeedback : public QObject {
  Q_OBJECT
private slots:
  void init() { HTTPSocket::SetSecondForTesting(50); }  // 10 s of waiting become 0.5 s
  void cleanup() {
    HTTPSocket::SetSecondForTesting(0);
    HTTPSocket::SetServerBaseUrl({});
  }
  void formFields_data();
  void formFields();
  void longBodyKeepsEveryLine();
  void encodingRoundTrips();
  void post_data();
  void post();
  void noConnection_data();
  void noConnection();
  void steadyProgressAndSizeLimit();
  void malformedReplyIsPostedOnce_data();
  void malformedReplyIsPostedOnce();
};

void TestReportingFeedback::formFields_data() {
  QTest::addColumn<QString>("body");
  QTest::addColumn<Fields>("lines");
  QTest::newRow("three lines") << "a\n\nc" << Fields{{"000", "a "}, {"001", " "}, {"002", "c "}};
  QTest::newRow("trailing line end") << "x\n" << Fields{{"000", "x "}, {"001", " "}};
  QTest::newRow("carriage return stays") << "a\rb\r\nc" << Fields{{"000", "a\rb\r "}, {"001", "c "}};
  QTest::newRow("empty body") << "" << Fields{{"000", " "}};
}

void TestReportingFeedback::formFields() {
  QFETCH(QString, body);
  QFETCH(Fields, lines);
  const Fields form = SystemModule::FeedbackForm("Crash Report", body);
  Fields expected{{"recipient", form.value(0).second},
                  {"subject", "Crash Report"},
                  {"email", form.value(0).second},
                  {"realname", "Datovane Feedback"},
                  {"title", "Datovane - Feeback submitted successfully"}};
  expected += lines;
  QCOMPARE(form, expected);
  QVERIFY(form.value(0).second.contains('@'));
}

void TestReportingFeedback::longBodyKeepsEveryLine() {
  QStringList lines;
  for (int i = 0; i < 1001; ++i) lines << QString("line %1").arg(i);
  const Fields form = SystemModule::FeedbackForm("s", lines.join('\n'));
  QCOMPARE(form.size(), 5 + 1001);
  QCOMPARE(form.at(5), qMakePair(QString("000"), QString("line 0 ")));
  QCOMPARE(form.at(5 + 999), qMakePair(QString("999"), QString("line 999 ")));
  QCOMPARE(form.at(5 + 1000), qMakePair(QString("1000"), QString("line 1000 ")));
}

void TestReportingFeedback::encodingRoundTrips() {
  const Fields form{{"k y", "a b&c=d+e%f\r\ng/h?i#j\u00e9"}, {"", ""}, {"x", "~-._"}};
  const QByteArray wire = HTTPSocket::EncodeForm(form);
  QVERIFY2(wire.startsWith("k+y=a+b%26c%3Dd%2Be%25f%0D%0Ag%2Fh%3Fi%23j%C3%A9&"), wire.constData());
  QCOMPARE(HttpTestServer::decodeForm(wire), form);
}

void TestReportingFeedback::post_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("delayMs");    // before the status line
  QTest::addColumn<int>("dripBytes");  // the body in pieces of this size...
  QTest::addColumn<int>("dripMs");     // ...this many ms apart, the first as long after the headers
  QTest::addColumn<int>("stallAfter");
  QTest::addColumn<bool>("dripHead");
  QTest::addColumn<bool>("proxy");  // posted to another host through the server as the proxy
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("error");
  QTest::addColumn<QByteArray>("response");
  const QByteArray success = "<html><title>Datovane - Feeback submitted successfully</title>Thanks</html>";
  const QByteArray failure = "<html><title>Error</title>Missing field</html>";
  QTest::newRow("success page") << 200 << success << 0 << 0 << 0 << -1 << false << false << true << 0 << success;
  QTest::newRow("error status with title") << 500 << success << 0 << 0 << 0 << -1 << false << false << true << 0
                                           << success;
  QTest::newRow("page without title") << 200 << failure << 0 << 0 << 0 << -1 << false << false << false << 0
                                      << failure;
  QTest::newRow("not found") << 404 << failure << 0 << 0 << 0 << -1 << false << false << false << 0 << failure;
  QTest::newRow("bad request") << 400 << failure << 0 << 0 << 0 << -1 << false << false << false << 0 << failure;
  QTest::newRow("teapot with title") << 418 << success << 0 << 0 << 0 << -1 << false << false << true << 0
                                     << success;
  // Pieces every 200 ms add up to well over the 0.5 s time-out, which restarts with each piece.
  QTest::newRow("slow drip completes") << 200 << success << 0 << 16 << 200 << -1 << false << false << true << 0
                                       << success;
  // Complete headers restart it too: 0.3 s to the headers and 0.3 s more to the body are
  // waited for.
  QTest::newRow("body long after headers") << 200 << success << 300 << 1024 << 300 << -1 << false << false << true
                                           << 0 << success;
  QTest::newRow("stall after part") << 200 << success << 0 << 0 << 0 << 10 << false << false << false << -1
                                    << success.left(10);
  // Headers count as progress only once complete: headers that drip in pieces, each within the
  // 0.5 s but over a second in all, are given up, with no status to tell.
  QTest::newRow("slow headers given up") << 200 << success << 0 << 16 << 200 << -1 << true << false << false << -1
                                         << QByteArray();
  QTest::newRow("stall in headers") << 200 << success << 0 << 16 << 200 << 30 << true << false << false << -1
                                    << QByteArray();
  // A proxy in http_proxy gets the post itself, the whole address as its target.
  QTest::newRow("through a proxy") << 200 << success << 0 << 0 << 0 << -1 << false << true << true << 0 << success;
}

void TestReportingFeedback::post() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(int, delayMs);
  QFETCH(int, dripBytes);
  QFETCH(int, dripMs);
  QFETCH(int, stallAfter);
  QFETCH(bool, dripHead);
  QFETCH(bool, proxy);
  QFETCH(bool, ok);
  QFETCH(int, error);
  QFETCH(QByteArray, response);

  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.status = status;
  reply.body = body;
  reply.delayMs = delayMs;
  reply.dripBytes = dripBytes;
  reply.dripIntervalMs = dripMs;
  reply.stallAfter = stallAfter;
  reply.dripHead = dripHead;
  server.on("/cgi-sys/FormMail.cgi", reply);
  const QString base = proxy ? "http://" + UnresolvableHost() : server.baseUrl();
  HTTPSocket::SetServerBaseUrl(base);

  HTTPSocket socket;
  QString answer = "previous text";
  const QString report = "Date: 2026-01-01 00:00:00\nException Type: X\n\nCall Stack:\n";
  {
    ProxyEnvironment environment(proxy ? server.baseUrl().toLatin1() : QByteArray());
    QCOMPARE(SystemModule::SendFeedback("Crash Report", report, answer, &socket), ok);
  }
  QCOMPARE(answer, QString::fromUtf8(response));
  QCOMPARE(socket.ErrorCode(), error);
  const bool headCut = dripHead && error == -1;
  QCOMPARE(socket.HTTPStatusCode(), headCut ? 0 : status);

  QCOMPARE(server.requests().size(), 1);
  const HttpTestServer::Request request = server.requests().first();
  QCOMPARE(request.method, QByteArray("POST"));
  QCOMPARE(request.path, (proxy ? base.toLatin1() : QByteArray()) + "/cgi-sys/FormMail.cgi");
  QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
  QCOMPARE(request.formFields(), SystemModule::FeedbackForm("Crash Report", report));
  const auto form = request.form();
  QCOMPARE(form.value("002"), QString(" "));
  QCOMPARE(form.value("004"), QString(" "));
  QVERIFY(!form.contains("005"));
}

void TestReportingFeedback::noConnection_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<int>("error");  // as a Get of the same address reports it
  const QString refused = QString("127.0.0.1:%1").arg(HttpTestServer::unusedPort());
  const int refusedError = int(QNetworkReply::ConnectionRefusedError);
  const int notFound = int(QNetworkReply::HostNotFoundError);
  QTest::newRow("refused") << "http://" + refused << refusedError;
  QTest::newRow("refused, https") << "https://" + refused << refusedError;
  QTest::newRow("name not found") << "http://" + UnresolvableHost() << notFound;
  QTest::newRow("name not found, https") << "https://" + UnresolvableHost() << notFound;
}

void TestReportingFeedback::noConnection() {
  QFETCH(QString, url);
  QFETCH(int, error);
  HTTPSocket::SetServerBaseUrl(url);
  ProxyEnvironment direct({});  // no proxy to hand the failure to
  HTTPSocket socket;
  QString answer = "previous text";
  QVERIFY(!SystemModule::SendFeedback("Crash Report", "body", answer, &socket));
  QCOMPARE(answer, QString());
  QCOMPARE(socket.ErrorCode(), error);
  QCOMPARE(socket.HTTPStatusCode(), 0);
  // Without a socket of the caller's the post still ends cleanly.
  QVERIFY(!SystemModule::SendFeedback("Crash Report", "body", answer));
}

void TestReportingFeedback::steadyProgressAndSizeLimit() {
  HttpTestServer server;
  // A server that confirms only after 70 "seconds" (3.5 s here) but sends a piece every
  // tenth of its no-progress time-out is waited for: a post has no overall limit.
  const QByteArray success = "<html><title>Datovane - Feeback submitted successfully</title></html>";
  HttpTestServer::Reply steady;
  steady.body = success + QByteArray(140 - success.size(), ' ');
  steady.dripBytes = 2;
  steady.dripIntervalMs = 50;  // 70 pieces
  server.on("/cgi-sys/FormMail.cgi", steady);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  HTTPSocket socket;
  QString answer;
  QVERIFY(SystemModule::SendFeedback("s", "b", answer, &socket));
  QCOMPARE(socket.ErrorCode(), 0);
  QCOMPARE(answer.toUtf8(), steady.body);

  // A reply past 1 MiB is cut there and given up.
  HttpTestServer::Reply huge;
  huge.body = QByteArray(3 * 1024 * 1024, 'y');
  server.on("/cgi-sys/FormMail.cgi", huge);
  QVERIFY(!SystemModule::SendFeedback("s", "b", answer, &socket));
  QCOMPARE(socket.ErrorCode(), -1);
  QCOMPARE(answer.size(), 1024 * 1024);
}

void TestReportingFeedback::malformedReplyIsPostedOnce_data() {
  QTest::addColumn<QByteArray>("raw");
  QTest::newRow("garbage status line") << QByteArray("GARBAGE\r\n\r\nbody");
  QTest::newRow("HTTP/0.9 answer") << QByteArray("<html>Datovane - Feeback submitted successfully</html>");
  QTest::newRow("huge status") << QByteArray("HTTP/1.0 99999999999 Big\r\nContent-Length: 2\r\n\r\nok");
  QTest::newRow("status line cut") << QByteArray("HTTP/1.");
  QTest::newRow("headers never end") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n");
  // Qt asks to rewind the body to follow these; never followed, they are answers like any other.
  QTest::newRow("307") << QByteArray("HTTP/1.1 307 Moved\r\nLocation: /x\r\nContent-Length: 4\r\n\r\nmove");
  QTest::newRow("308") << QByteArray("HTTP/1.1 308 Moved\r\nLocation: /x\r\nContent-Length: 4\r\n\r\nmove");
  QTest::newRow("307 ending with the connection") << QByteArray("HTTP/1.1 307 Moved\r\n\r\nmove");
  QTest::newRow("307 cut short") << QByteArray("HTTP/1.1 307 Moved\r\nContent-Length: 10\r\n\r\nmove");
}

// After an answer it cannot read, Qt's network layer sends a request again on its own; the
// report must not go out again that way: one click, one post. The post still ends as a Get of
// the same answer does.
void TestReportingFeedback::malformedReplyIsPostedOnce() {
  QFETCH(QByteArray, raw);
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.raw = raw;
  server.on("/cgi-sys/FormMail.cgi", reply);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  HTTPSocket socket;
  QString answer;
  SystemModule::SendFeedback("Crash Report", "body", answer, &socket);
  QTest::qWait(300);  // room for a resend, which must not come
  QCOMPARE(server.requests().size(), 1);

  struct Getter : HTTPSocket {
    std::optional<int> error;
    QString page;
    void Event_Error(int code) override { error = code; }
    void Event_PageReceived(const QString&, int, const HttpHeaders&, const QString& body) override {
      error = 0;
      page = body;
    }
  } get;
  server.on("/version/Datovane.ver", reply);
  get.Get(HTTPSocket::ServerUrl("/version/Datovane.ver"));
  QTRY_VERIFY(get.error.has_value());
  QCOMPARE(socket.ErrorCode(), *get.error);
  QCOMPARE(socket.HTTPStatusCode(), get.HTTPStatusCode());
  if (*get.error == 0) QCOMPARE(answer, get.page);
}

QTEST_GUILESS_MAIN(TestReportingFeedback)
#include "test_reporting_feedback.moc"
