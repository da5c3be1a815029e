// The feedback form and its post against a real local HTTP server.
#include "reporting/HttpClient.h"
#include "reporting/SystemModule.h"
#include "support/HttpTestServer.h"
#include <QNetworkReply>
#include <QtTest>

using Fields = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Fields)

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
  void refusedConnection();
  void steadyProgressAndSizeLimit();
  void answerFraming_data();
  void answerFraming();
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
  QTest::addColumn<int>("dripBytes");
  QTest::addColumn<int>("stallAfter");
  QTest::addColumn<bool>("dripHead");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("error");
  QTest::addColumn<QByteArray>("response");
  const QByteArray success = "<html><title>Datovane - Feeback submitted successfully</title>Thanks</html>";
  const QByteArray failure = "<html><title>Error</title>Missing field</html>";
  QTest::newRow("success page") << 200 << success << 0 << -1 << false << true << 0 << success;
  QTest::newRow("error status with title") << 500 << success << 0 << -1 << false << true << 0 << success;
  QTest::newRow("page without title") << 200 << failure << 0 << -1 << false << false << 0 << failure;
  QTest::newRow("not found") << 404 << failure << 0 << -1 << false << false << 0 << failure;
  QTest::newRow("bad request") << 400 << failure << 0 << -1 << false << false << 0 << failure;
  QTest::newRow("teapot with title") << 418 << success << 0 << -1 << false << true << 0 << success;
  // Pieces every 200 ms add up to well over the 0.5 s time-out, which restarts with each piece.
  QTest::newRow("slow drip completes") << 200 << success << 16 << -1 << false << true << 0 << success;
  QTest::newRow("stall after part") << 200 << success << 0 << 10 << false << false << -1 << success.left(10);
  // Headers count as progress too: pieces every 200 ms, over a second for the headers alone.
  QTest::newRow("slow headers complete") << 200 << success << 16 << -1 << true << true << 0 << success;
  // A server that stops inside its headers is still given up, with no status to tell.
  QTest::newRow("stall in headers") << 200 << success << 16 << 30 << true << false << -1 << QByteArray();
}

void TestReportingFeedback::post() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(int, dripBytes);
  QFETCH(int, stallAfter);
  QFETCH(bool, dripHead);
  QFETCH(bool, ok);
  QFETCH(int, error);
  QFETCH(QByteArray, response);

  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.status = status;
  reply.body = body;
  reply.dripBytes = dripBytes;
  reply.dripIntervalMs = 200;
  reply.stallAfter = stallAfter;
  reply.dripHead = dripHead;
  server.on("/cgi-sys/FormMail.cgi", reply);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());

  HTTPSocket socket;
  QString answer = "previous text";
  const QString report = "Date: 2026-01-01 00:00:00\nException Type: X\n\nCall Stack:\n";
  QCOMPARE(SystemModule::SendFeedback("Crash Report", report, answer, &socket), ok);
  QCOMPARE(answer, QString::fromUtf8(response));
  QCOMPARE(socket.ErrorCode(), error);
  const bool headCut = dripHead && stallAfter >= 0;
  QCOMPARE(socket.HTTPStatusCode(), headCut ? 0 : status);

  QCOMPARE(server.requests().size(), 1);
  const HttpTestServer::Request request = server.requests().first();
  QCOMPARE(request.method, QByteArray("POST"));
  QCOMPARE(request.path, QByteArray("/cgi-sys/FormMail.cgi"));
  QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
  QCOMPARE(request.formFields(), SystemModule::FeedbackForm("Crash Report", report));
  const auto form = request.form();
  QCOMPARE(form.value("002"), QString(" "));
  QCOMPARE(form.value("004"), QString(" "));
  QVERIFY(!form.contains("005"));
}

void TestReportingFeedback::refusedConnection() {
  HTTPSocket::SetServerBaseUrl(QString("http://127.0.0.1:%1").arg(HttpTestServer::unusedPort()));
  HTTPSocket socket;
  QString answer = "previous text";
  QVERIFY(!SystemModule::SendFeedback("Crash Report", "body", answer, &socket));
  QCOMPARE(answer, QString());
  QCOMPARE(socket.ErrorCode(), int(QNetworkReply::ConnectionRefusedError));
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

void TestReportingFeedback::answerFraming_data() {
  QTest::addColumn<QByteArray>("raw");  // sent, then the server closes the connection
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("error");
  QTest::addColumn<QByteArray>("response");
  QTest::newRow("body ends with the connection") << QByteArray("HTTP/1.0 200 OK\r\n\r\nthanks") << 200 << 0
                                                 << QByteArray("thanks");
  QTest::newRow("chunks, extension and trailer")
      << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\n"
                    "Trailer: t\r\n\r\n")
      << 200 << 0 << QByteArray("abcde");
  QTest::newRow("interim answer first")
      << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nokIGNORED") << 201
      << 0 << QByteArray("ok");
  QTest::newRow("bare line ends") << QByteArray("HTTP/1.0 404 Not Found\nContent-Length: 1\n\nx") << 404 << 0
                                  << QByteArray("x");
  QTest::newRow("body cut short") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nshort") << 200
                                  << int(QNetworkReply::RemoteHostClosedError) << QByteArray("short");
  QTest::newRow("garbage status line") << QByteArray("GARBAGE\r\n\r\nbody") << 0
                                       << int(QNetworkReply::ProtocolFailure) << QByteArray();
  QTest::newRow("status below 100") << QByteArray("HTTP/1.1 099 Odd\r\nContent-Length: 2\r\n\r\nok") << 0
                                    << int(QNetworkReply::ProtocolFailure) << QByteArray();
}

// The post reads its answer itself: every way a body may be framed ends where it should.
void TestReportingFeedback::answerFraming() {
  QFETCH(QByteArray, raw);
  QFETCH(int, status);
  QFETCH(int, error);
  QFETCH(QByteArray, response);
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.raw = raw;
  server.on("/cgi-sys/FormMail.cgi", reply);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  HTTPSocket socket;
  QString answer;
  QVERIFY(!SystemModule::SendFeedback("Crash Report", "body", answer, &socket));
  QCOMPARE(answer.toUtf8(), response);
  QCOMPARE(socket.HTTPStatusCode(), status);
  QCOMPARE(socket.ErrorCode(), error);
}

void TestReportingFeedback::malformedReplyIsPostedOnce_data() {
  QTest::addColumn<QByteArray>("raw");
  QTest::newRow("garbage status line") << QByteArray("GARBAGE\r\n\r\nbody");
  QTest::newRow("HTTP/0.9 answer") << QByteArray("<html>Datovane - Feeback submitted successfully</html>");
  QTest::newRow("huge status") << QByteArray("HTTP/1.0 99999999999 Big\r\nContent-Length: 2\r\n\r\nok");
  QTest::newRow("status line cut") << QByteArray("HTTP/1.");
  QTest::newRow("headers never end") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n");
}

// The network stack must not send the report again on its own: one click, one post.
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
}

QTEST_GUILESS_MAIN(TestReportingFeedback)
#include "test_reporting_feedback.moc"
