// The online version check against a real local HTTP server.
#include "info/Version.h"
#include "platform/Seams.h"
#include "reporting/SystemModule.h"
#include "reporting/UpdateCheck.h"
#include "support/HttpTestServer.h"
#include <QPointer>
#include <QtTest>

namespace {
// Builds the dotted text a version file carries, for example {1,2,3,3,4,56} becomes
// "1.2.3.3.4.56".
QString Join(const VersionParts& v) {
  QStringList s;
  for (qint32 p : v) s << QString::number(p);
  return s.join('.');
}
// Returns the running version with one part shifted. Bumped(5, 1) is newer by the last part and
// Bumped(0, -1) is older by the first. The index must lie inside the version's parts.
VersionParts Bumped(int index, int by) {
  VersionParts v = AboutModule::CurrentVersion();
  v[index] += by;
  return v;
}
}  // namespace

class TestReportingUpdate : public QObject {
  Q_OBJECT
private slots:
  // Per the comment further down, 10 turns the 60 s limit into 0.6 s, so 50 makes it 3 s for every
  // test unless a test overrides it.
  void init() { HTTPSocket::SetSecondForTesting(50); }
  // Releases the check left by the test and restores the default server and real seconds, so no
  // socket or setting leaks into the next test.
  void cleanup() {
    AboutModule::ReleaseUpdateCheck();
    HTTPSocket::SetServerBaseUrl({});
    HTTPSocket::SetSecondForTesting(0);
  }
  void parse_data();
  void parse();
  void outcomes_data();
  void outcomes();
  void visitWebsite_data();
  void visitWebsite();
  void refusedConnectionIsSilent();
  void secondCheckReplacesFirst();
  void tricklingServerEndsAtOverallLimit();
  void endlessChunkedReplyStopsAtCap_data();
  void endlessChunkedReplyStopsAtCap();
  void heldAnswerWaitsForRelease_data();
  void heldAnswerWaitsForRelease();

private:
  // Runs one check against the server and returns the dialogs it showed.
  QList<MessageDialogRequest> RunCheck(HttpTestServer& server, bool reportNewOnly, QList<int> answers = {},
                                       QList<QUrl>* urls = nullptr);
};

void TestReportingUpdate::parse_data() {
  QTest::addColumn<QString>("body");
  QTest::addColumn<QList<qint32>>("parts");  // empty: not a version file
  QTest::newRow("plain") << "1.2.3.3.4.56" << QList<qint32>{1, 2, 3, 3, 4, 56};
  QTest::newRow("line end and blanks") << "  1.2.3.3.4.56\r\n" << QList<qint32>{1, 2, 3, 3, 4, 56};
  // Exactly six dot-separated fields are required. Each field reads its leading integer, an empty
  // field reads 0 and trailing text is ignored.
  QTest::newRow("trailing point") << "1.2.3.3.4." << QList<qint32>{1, 2, 3, 3, 4, 0};
  QTest::newRow("letters") << "a.b.c.d.e.f" << QList<qint32>{0, 0, 0, 0, 0, 0};
  QTest::newRow("number then text") << "7x.-2.3.3.4.5b" << QList<qint32>{7, -2, 3, 3, 4, 5};
  // Out-of-range numbers clamp to the qint32 limits instead of failing the parse.
  QTest::newRow("saturated") << "99999999999.-99999999999.0.0.0.0"
                             << QList<qint32>{2147483647, -2147483647 - 1, 0, 0, 0, 0};
  QTest::newRow("five fields") << "1.2.3.3.4" << QList<qint32>{};
  QTest::newRow("seven fields") << "1.2.3.3.4.5.6" << QList<qint32>{};
  QTest::newRow("empty") << "" << QList<qint32>{};
  QTest::newRow("html page") << "<html><body>Moved</body></html>" << QList<qint32>{};
}

void TestReportingUpdate::parse() {
  QFETCH(QString, body);
  QFETCH(QList<qint32>, parts);
  // A nullopt result must line up with an empty expected list, and only a parsed result has its
  // parts compared.
  const auto parsed = AboutModule::ParseVersionFile(body);
  QCOMPARE(parsed.has_value(), !parts.isEmpty());
  if (parsed) QCOMPARE(*parsed, parts);
}

// Points the sockets at the test server, then scripts the dialog answers. It asserts that a GET
// for the version file reached the server and returns the dialogs the check showed. If no socket
// was created, it returns an empty list.
QList<MessageDialogRequest> TestReportingUpdate::RunCheck(HttpTestServer& server, bool reportNewOnly,
                                                           QList<int> answers, QList<QUrl>* urls) {
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  Seams::Script script;
  script.messageDialogAnswers = answers;
  // The guard keeps the script installed only until RunCheck returns, so the opened URLs must be
  // copied out before then.
  Seams::ScriptGuard guard(script);
  const int before = server.requests().size();
  AboutModule::CheckUpdate(reportNewOnly);
  UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
  if (!socket) return {};
  // QVERIFY returns from the enclosing function on failure, and that function must return void.
  // Wrapping it in a lambda records the failure and lets RunCheck still return its list.
  [&] { QVERIFY(socket->mReportNewOnly == reportNewOnly); }();
  (void)QTest::qWaitFor([&] { return !socket->IsBusy(); }, 5000);
  [&] { QVERIFY(!socket->IsBusy()); }();
  [&] {
    QVERIFY(server.requests().size() > before);
    QCOMPARE(server.requests().last().path, QByteArray("/version/Datovane.ver"));
    QCOMPARE(server.requests().last().method, QByteArray("GET"));
  }();
  if (urls) *urls = script.openedUrls;
  return script.messageDialogs;
}

void TestReportingUpdate::outcomes_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<bool>("reportNewOnly");
  QTest::addColumn<QString>("message");  // empty: no dialog
  QTest::addColumn<QString>("explanation");
  QTest::addColumn<QStringList>("buttons");
  // Expected texts are built from the running version, so the rows stay valid whatever that
  // version is.
  const VersionParts run = AboutModule::CurrentVersion();
  const QString runText = AboutModule::VersionString(run);
  const VersionParts newer = Bumped(5, 1);
  const VersionParts older = Bumped(0, -1);
  const QString same = Join(run) + "\n";
  const QString newMsg = "A new version is available online.";
  const QString newExp = "Your version: " + runText + "\nNew version: " + AboutModule::VersionString(newer);
  const QStringList two{"OK", "Visit Website"};
  const QStringList one{"OK"};
  QTest::newRow("same, menu") << 200 << same << false << "Your version is up to date." << "Version: " + runText << one;
  // When reportNewOnly is true, only a newer online version produces a dialog. "Up to date" and
  // "older" stay silent.
  QTest::newRow("same, start-up") << 200 << same << true << "" << "" << one;
  QTest::newRow("newer, menu") << 200 << Join(newer) << false << newMsg << newExp << two;
  QTest::newRow("newer, start-up") << 200 << Join(newer) << true << newMsg << newExp << two;
  QTest::newRow("older, menu") << 200 << Join(older) << false << "Your version is newer than the online version."
                               << "Your version: " + runText + "\nOnline version: " + AboutModule::VersionString(older)
                               << one;
  QTest::newRow("older, start-up") << 200 << Join(older) << true << "" << "" << one;
  // Letters parse as six zeros, which the explanation prints as "0.0.0 Dev0 (Build 0)".
  QTest::newRow("letters, menu") << 200 << "a.b.c.d.e.f" << false << "Your version is newer than the online version."
                                 << "Your version: " + runText + "\nOnline version: 0.0.0 Dev0 (Build 0)" << one;
  // A body that is not a version file shows nothing even when the check comes from the menu.
  QTest::newRow("five fields") << 200 << "1.2.3.3.4" << false << "" << "" << one;
  QTest::newRow("seven fields") << 200 << "1.2.3.3.4.5.6" << false << "" << "" << one;
  QTest::newRow("not found") << 404 << same << false << "" << "" << one;
  QTest::newRow("server error") << 500 << Join(newer) << false << "" << "" << one;
  // The negative status is a marker for the redirect case. qAbs turns it into 302 for the actual
  // reply.
  QTest::newRow("redirect") << -302 << same << false << "" << "" << one;
  // The body starts with a matching version, yet exceeding 64 KiB makes the check fail silently.
  QTest::newRow("over 64 KiB") << 200 << same + QString(70000, ' ') + "x" << false << "" << "" << one;
}

void TestReportingUpdate::outcomes() {
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(bool, reportNewOnly);
  QFETCH(QString, message);
  QFETCH(QString, explanation);
  QFETCH(QStringList, buttons);
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.status = qAbs(status);
  reply.body = body.toUtf8();
  if (status == -302) {
    // The target would be a good version file; a redirect still counts as a failure.
    reply.redirectTo = "/version/elsewhere.ver";
    HttpTestServer::Reply target;
    target.body = body.toUtf8();
    server.on("/version/elsewhere.ver", target);
  }
  server.on("/version/Datovane.ver", reply);
  const auto dialogs = RunCheck(server, reportNewOnly);
  if (message.isEmpty()) {
    QCOMPARE(dialogs.size(), 0);
    return;
  }
  QCOMPARE(dialogs.size(), 1);
  QCOMPARE(dialogs[0].title, QString("Datovane"));
  QCOMPARE(dialogs[0].icon, 0);
  QCOMPARE(dialogs[0].message, message);
  QCOMPARE(dialogs[0].explanation, explanation);
  QCOMPARE(dialogs[0].buttons, buttons);
}

void TestReportingUpdate::visitWebsite_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("opens");
  // The answer is the index of the pressed button. Only "Visit Website" opens the server's base
  // URL with the "#Datovane" fragment.
  QTest::newRow("OK") << 0 << false;
  QTest::newRow("Visit Website") << 1 << true;
}

void TestReportingUpdate::visitWebsite() {
  QFETCH(int, answer);
  QFETCH(bool, opens);
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.body = Join(Bumped(0, 1)).toUtf8();
  server.on("/version/Datovane.ver", reply);
  QList<QUrl> urls;
  QCOMPARE(RunCheck(server, false, {answer}, &urls).size(), 1);
  if (opens)
    QCOMPARE(urls, QList<QUrl>{QUrl(server.baseUrl() + "#Datovane")});
  else
    QVERIFY(urls.isEmpty());
}

void TestReportingUpdate::refusedConnectionIsSilent() {
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  // The port has no listener, so the connection is refused. The check must end without any dialog
  // even though it was started from the menu.
  HTTPSocket::SetServerBaseUrl(QString("http://127.0.0.1:%1").arg(HttpTestServer::unusedPort()));
  AboutModule::CheckUpdate(false);
  UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
  QVERIFY(QTest::qWaitFor([&] { return !socket->IsBusy(); }, 5000));
  QVERIFY(script.messageDialogs.isEmpty());
}

void TestReportingUpdate::secondCheckReplacesFirst() {
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.body = Join(AboutModule::CurrentVersion()).toUtf8();
  // The delay keeps the first request unanswered while the second check replaces it.
  reply.delayMs = 200;
  server.on("/version/Datovane.ver", reply);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  AboutModule::CheckUpdate(false);
  UpdateCheckSocket* first = AboutModule::mUpdateCheckSocket();
  QVERIFY(server.waitForRequests(1));
  AboutModule::CheckUpdate(false);
  UpdateCheckSocket* second = AboutModule::mUpdateCheckSocket();
  QVERIFY(second != first);
  // QPointer becomes null once the first socket is deleted, which the later wait relies on.
  QPointer<UpdateCheckSocket> firstAlive(first);
  QVERIFY(QTest::qWaitFor([&] { return !second->IsBusy(); }, 5000));
  // Once the first socket is gone, no late answer to its request can come.
  QTRY_VERIFY_WITH_TIMEOUT(firstAlive.isNull(), 5000);
  // Only the second check may report, so exactly one dialog is expected.
  QCOMPARE(script.messageDialogs.size(), 1);
  QCOMPARE(script.messageDialogs[0].message, QString("Your version is up to date."));
}

// A server that sends a byte now and then never lets the no-progress timer run out; the
// overall limit still ends the check, silently.
void TestReportingUpdate::tricklingServerEndsAtOverallLimit() {
  HTTPSocket::SetSecondForTesting(10);  // the 60 s limit becomes 0.6 s
  HttpTestServer server;
  HttpTestServer::Reply trickle;
  trickle.body = Join(Bumped(0, 1)).toUtf8() + QByteArray(200, ' ');
  trickle.dripBytes = 1;
  trickle.dripIntervalMs = 50;  // 10 s for the whole body
  server.on("/version/Datovane.ver", trickle);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  AboutModule::CheckUpdate(false);
  UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
  QVERIFY(QTest::qWaitFor([&] { return !socket->IsBusy(); }, 5000));
  // The tests expect error code -1 when the overall limit ends the request.
  QCOMPARE(socket->ErrorCode(), -1);
  QVERIFY(script.messageDialogs.isEmpty());
}

void TestReportingUpdate::endlessChunkedReplyStopsAtCap_data() {
  QTest::addColumn<bool>("post");
  QTest::newRow("feedback post") << true;
  QTest::newRow("version check") << false;
}

// A chunked body carries no length to refuse up front: each request must stop reading at its
// cap (1 MiB for the post, which returns what fits; 64 KiB for the version check, which stays
// silent) and drop the connection, whatever the server keeps sending.
void TestReportingUpdate::endlessChunkedReplyStopsAtCap() {
  QFETCH(bool, post);
  HTTPSocket::SetSecondForTesting(0);  // real time limits: only the cap can end it in time
  HttpTestServer server;
  HttpTestServer::Reply endless;
  endless.endlessChunkBytes = 64 * 1024;
  // A busy user interface while the body streams in gives the network layer every chance
  // to run ahead.
  endless.busyAfterAnswerMs = 300;
  server.on("/cgi-sys/FormMail.cgi", endless);
  server.on("/version/Datovane.ver", endless);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  if (post) {
    HTTPSocket socket;
    QString answer;
    // The post is reported as failed, yet the status was 200 and the answer holds exactly 1 MiB,
    // 1,048,576 characters, read before the cap.
    QVERIFY(!SystemModule::SendFeedback("Crash Report", "body", answer, &socket));
    QCOMPARE(socket.ErrorCode(), -1);
    QCOMPARE(socket.HTTPStatusCode(), 200);
    QCOMPARE(answer.size(), 1024 * 1024);
  } else {
    AboutModule::CheckUpdate(false);
    UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
    QVERIFY(QTest::qWaitFor([&] { return !socket->IsBusy(); }, 20000));
    QCOMPARE(socket->ErrorCode(), -1);
  }
  QVERIFY(script.messageDialogs.isEmpty());
  // Waits until the server sees every endless connection closed, proving the client dropped it
  // rather than just stopping its reads.
  QVERIFY(QTest::qWaitFor([&] { return server.endlessOpen() == 0; }, 20000));
  // The connection was dropped having taken what the loopback buffers on both sides hold, no
  // more (without a limit it is hundreds of megabytes).
  QVERIFY2(server.endlessBytesSent() < 48 * 1024 * 1024, QByteArray::number(server.endlessBytesSent()));
}

void TestReportingUpdate::heldAnswerWaitsForRelease_data() {
  QTest::addColumn<QString>("body");
  QTest::addColumn<int>("dialogs");
  QTest::newRow("newer online") << Join(Bumped(0, 1)) << 1;
  QTest::newRow("up to date") << Join(AboutModule::CurrentVersion()) << 0;
}

void TestReportingUpdate::heldAnswerWaitsForRelease() {
  QFETCH(QString, body);
  QFETCH(int, dialogs);
  HttpTestServer server;
  HttpTestServer::Reply reply;
  reply.body = body.toUtf8();
  server.on("/version/Datovane.ver", reply);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  // While the answer is held, a finished check must not show its dialog until ReleaseAnswer.
  AboutModule::HoldAnswer();
  AboutModule::CheckUpdate(true);
  UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
  // The answer is taken in the same turn that ends the request.
  QVERIFY(QTest::qWaitFor([&] { return !socket->IsBusy(); }, 5000));
  QVERIFY(script.messageDialogs.isEmpty());
  AboutModule::ReleaseAnswer();
  QVERIFY(script.messageDialogs.isEmpty());  // shown from the event loop, not inside the call
  // Queued after the release's own call, so it runs once that call has shown what it shows.
  bool turned = false;
  // The single-shot timer is queued after whatever the release queued, so once it fires the
  // release's dialog, if any, has been shown. The "up to date" row expects none because the check
  // started with reportNewOnly true.
  QTimer::singleShot(0, [&turned] { turned = true; });
  QTRY_VERIFY_WITH_TIMEOUT(turned, 5000);
  QCOMPARE(script.messageDialogs.size(), dialogs);
  if (dialogs) QCOMPARE(script.messageDialogs[0].message, QString("A new version is available online."));
}

QTEST_MAIN(TestReportingUpdate)
#include "test_reporting_update.moc"
