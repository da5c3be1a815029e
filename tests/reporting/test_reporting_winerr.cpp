// The crash window: layout, the three choices, sending, and the clipboard after a failed send.
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include "reporting/HttpClient.h"
#include "reporting/winErr.h"
#include "support/HttpTestServer.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// The report that every test shows. Split on newlines, it gives six lines, the last one empty
// because of the trailing newline, and that empty line also becomes a form field in sendSucceeds.
const QString kReport = "Date: 2026-01-02 03:04:05\nException Type: NilObjectException\n\nCall Stack:\nSub A.b()\n";
// The body of a successful reply. The failing rows answer with a body that lacks this title, and
// the send then counts as failed.
const QByteArray kSuccess = "<title>Datovane - Feeback submitted successfully</title>";

// Shows the window through the test hook and runs `body` while it is up.
void WithWindow(const std::function<void(winErr*)>& body) {
  // The hook is installed before ShowError, so body runs while the window is up. It is cleared
  // afterwards, so later ShowError calls do not run it.
  winErr::SetShowHookForTesting(body);
  winErr::instance()->ShowError(kReport);
  winErr::SetShowHookForTesting({});
}

// A click, or the choice set in code, which must apply the same enabling.
void Choose(winErr* w, int index, bool byCode = false) {
  // setChecked does not emit clicked(), so the set-in-code rows catch any enabling that only a
  // click would apply.
  if (byCode)
    w->radioAction(index)->setChecked(true);
  else
    w->radioAction(index)->click();
}
}  // namespace

class TestReportingWinErr : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void opening();
  void choices_data();
  void choices();
  void dontSend_data();
  void dontSend();
  void sendSucceeds_data();
  void sendSucceeds();
  void sendFails_data();
  void sendFails();
  void growing();

private:
  HttpTestServer* mServer = nullptr;
};

void TestReportingWinErr::init() {
  mServer = new HttpTestServer(this);
  HTTPSocket::SetServerBaseUrl(mServer->baseUrl());
  HTTPSocket::SetSecondForTesting(50);
  // The window is one shared instance that lives across tests, so its fields, buttons and status
  // widgets are reset each time.
  winErr* w = winErr::instance();
  w->txtEmail->clear();
  w->txtComment->clear();
  w->btnOK->setEnabled(true);
  w->pwStatus->hide();
  w->labStatus->hide();
  w->radioAction(2)->setChecked(true);
  // Applies the enabling for choice 2 just set, since setChecked alone does not click.
  w->radioAction_Action();
}

void TestReportingWinErr::cleanup() {
  delete mServer;
  mServer = nullptr;
  HTTPSocket::SetServerBaseUrl({});
  HTTPSocket::SetSecondForTesting(0);
}

void TestReportingWinErr::opening() {
  WithWindow([](winErr* w) {
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QString("Datovane - Exception"));
    QCOMPARE(w->objectName(), QString("winErr"));
    QVERIFY(w->radioAction(2)->isChecked());
    for (QWidget* c : {(QWidget*)w->labEmail, (QWidget*)w->labEmail2, (QWidget*)w->labComment,
                       (QWidget*)w->txtEmail, (QWidget*)w->txtComment})
      QVERIFY(c->isEnabled());
    QVERIFY(w->txtReport->isReadOnly());
    QCOMPARE(w->txtReport->toPlainText(), kReport);
    QCOMPARE(w->ErrorReport, kReport);
    QVERIFY(!w->pwStatus->isVisible());
    QVERIFY(!w->labStatus->isVisible());
    QCOMPARE(w->labStatus->text(), QString("Sending report..."));
    QCOMPARE(w->labTellUs->text(), QString("Please tell us about this problem."));
    QCOMPARE(w->radioAction(0)->text(), QString("Don't send an error report"));
    QCOMPARE(w->radioAction(1)->text(), QString("Send an error report (prepared automatically)"));
    QCOMPARE(w->radioAction(2)->text(), QString("Send the report and add your own feedback"));
    QCOMPARE(w->radioAction(1)->objectName(), QString("radioAction"));
    // The geometry at the default size. growing shrinks the window back afterwards so this still
    // holds.
    QCOMPARE(w->btnOK->geometry(), QRect(500, 508, 80, 22));
    QVERIFY(w->btnOK->isDefault());
    QCOMPARE(w->cvText1->objectName(), QString("cvText1"));
    QVERIFY(winErr::HeadingText().contains("invonvenience"));
    // No cancel role: Escape leaves the window up.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    // The address field has no length limit.
    w->txtEmail->setText(QString(40000, 'a'));
    QCOMPARE(w->txtEmail->text().size(), 40000);
  });
  // ShowError returns only after the window has closed.
  QVERIFY(!winErr::instance()->isVisible());
}

void TestReportingWinErr::choices_data() {
  QTest::addColumn<int>("choice");
  QTest::addColumn<QList<bool>>("enabled");  // labEmail, labEmail2, labComment, txtEmail, txtComment
  QTest::addColumn<QString>("sent");
  QTest::addColumn<bool>("byCode");
  QTest::newRow("don't send") << 0 << QList<bool>{false, false, false, false, false} << kReport << false;
  // Report only: the address line is sent, but the comment is left out even though text was typed.
  QTest::newRow("report only") << 1 << QList<bool>{true, true, false, true, false}
                               << "Email: me@x.example\n" + kReport << false;
  // Report and feedback: "Comments:" is followed directly by the typed text, then the report.
  QTest::newRow("report and feedback") << 2 << QList<bool>{true, true, true, true, true}
                                       << "Email: me@x.example\nComments:line one\nline two\n" + kReport << false;
  QTest::newRow("don't send, set in code") << 0 << QList<bool>{false, false, false, false, false} << kReport << true;
  QTest::newRow("report only, set in code") << 1 << QList<bool>{true, true, false, true, false}
                                            << "Email: me@x.example\n" + kReport << true;
}

void TestReportingWinErr::choices() {
  QFETCH(int, choice);
  QFETCH(QList<bool>, enabled);
  QFETCH(QString, sent);
  QFETCH(bool, byCode);
  WithWindow([&](winErr* w) {
    w->txtEmail->setText("me@x.example");
    w->txtComment->setPlainText("line one\nline two");
    Choose(w, choice, byCode);
    const QList<QWidget*> controls{w->labEmail, w->labEmail2, w->labComment, w->txtEmail, w->txtComment};
    for (int i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->isEnabled(), enabled[i]);
    // Choice 0 gives the bare report even though an address and a comment were filled in.
    QCOMPARE(w->CreateReport(), sent);
    QCOMPARE(w->txtComment->toPlainText(), QString("line one\nline two"));  // disabling keeps the text
  });
}

void TestReportingWinErr::dontSend_data() {
  QTest::addColumn<bool>("returnKey");
  QTest::newRow("OK button") << false;
  QTest::newRow("Return key") << true;
}

void TestReportingWinErr::dontSend() {
  QFETCH(bool, returnKey);
  Seams::Script script;
  script.clipboard = "untouched";
  Seams::ScriptGuard guard(script);
  WithWindow([&](winErr* w) {
    Choose(w, 0);
    if (returnKey)
      QTest::keyClick(w, Qt::Key_Return);  // OK is the default button
    else
      w->btnOK_Action();
    QVERIFY(!w->isVisible());
  });
  // No request reached the server, no message box was shown, and the clipboard keeps its value.
  QCOMPARE(mServer->requests().size(), 0);
  QVERIFY(script.msgBoxes.isEmpty());
  QCOMPARE(script.clipboard, QString("untouched"));
}

void TestReportingWinErr::sendSucceeds_data() {
  QTest::addColumn<int>("choice");
  QTest::addColumn<QStringList>("lines");
  // With nothing typed, "Email: " and "Comments:" are still sent as their own lines ahead of the
  // report's six.
  QTest::newRow("empty fields") << 2 << (QStringList{"Email: ", "Comments:"} + kReport.split('\n'));
  QTest::newRow("report only") << 1 << (QStringList{"Email: "} + kReport.split('\n'));
}

void TestReportingWinErr::sendSucceeds() {
  QFETCH(int, choice);
  QFETCH(QStringList, lines);
  HttpTestServer::Reply reply;
  reply.body = kSuccess;
  mServer->on("/cgi-sys/FormMail.cgi", reply);
  Seams::Script script;
  script.clipboard = "untouched";
  Seams::ScriptGuard guard(script);
  WithWindow([&](winErr* w) {
    Choose(w, choice);
    w->btnOK_Action();
    QVERIFY(!w->isVisible());
  });
  QVERIFY(script.msgBoxes.isEmpty());
  QCOMPARE(script.clipboard, QString("untouched"));
  QCOMPARE(mServer->requests().size(), 1);
  // The test server decodes the posted urlencoded body; form() keeps the last value when a name
  // repeats.
  const auto form = mServer->requests().first().form();
  QCOMPARE(form.value("subject"), QString("Crash Report"));
  for (int i = 0; i < lines.size(); ++i)
    QCOMPARE(form.value(QString("%1").arg(i, 3, 10, QChar('0'))), lines[i] + " ");
  // Nothing follows the last line: "report only" must have no field "007", and "empty fields" no
  // field "008".
  QVERIFY(!form.contains(QString("%1").arg(lines.size(), 3, 10, QChar('0'))));
}

void TestReportingWinErr::sendFails_data() {
  QTest::addColumn<bool>("refused");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("clipboard");
  // This is what the default choice 2, restored by init, sends with the text each row types.
  const QString sent = "Email: a@b\nComments:hi\n" + kReport;
  QTest::newRow("no title, yes") << false << 6
                                 << sent + "\n\nHTTPErrorCode: 0\nHTTPStatusCode: 200\nno\nluck\nhere\n";
  QTest::newRow("no title, no") << false << 7 << "untouched";
  // With the connection refused, no body follows the codes.
  QTest::newRow("refused, yes") << true << 6 << sent + "\n\nHTTPErrorCode: 1\nHTTPStatusCode: 0\n";
}

void TestReportingWinErr::sendFails() {
  QFETCH(bool, refused);
  QFETCH(int, answer);
  QFETCH(QString, clipboard);
  HttpTestServer::Reply reply;
  reply.body = "no\r\nluck\rhere\n";
  mServer->on("/cgi-sys/FormMail.cgi", reply);
  // Pointing the client at a port where nothing listens makes the connection itself fail.
  if (refused) HTTPSocket::SetServerBaseUrl(QString("http://127.0.0.1:%1").arg(HttpTestServer::unusedPort()));
  Seams::Script script;
  script.clipboard = "untouched";
  script.msgBoxAnswers = {answer};
  Seams::ScriptGuard guard(script);
  WithWindow([&](winErr* w) {
    w->txtEmail->setText("a@b");
    w->txtComment->setPlainText("hi");
    w->btnOK_Action();
    QVERIFY(!w->isVisible());
    // Nothing is re-enabled before the window closes.
    QVERIFY(!w->btnOK->isEnabled());
    QVERIFY(!w->labStatus->isHidden());
  });
  // Both failure cases show the same single message box, whatever the answer to it.
  QCOMPARE(script.msgBoxes.size(), 1);
  QCOMPARE(script.msgBoxes[0].code, 36);
  QCOMPARE(script.msgBoxes[0].title, QString("Connection Error"));
  QCOMPARE(script.msgBoxes[0].text,
           QString("Report could not be sent\n\nWould you like to send a copy of the report to the clipboard?"));
  QCOMPARE(script.clipboard, clipboard);
}

void TestReportingWinErr::growing() {
  WithWindow([](winErr* w) {
    const QRect comment = w->txtComment->geometry();
    const QRect report = w->txtReport->geometry();
    const QRect ok = w->btnOK->geometry();
    const QRect status = w->labStatus->geometry();
    const QRect email = w->txtEmail->geometry();
    const QSize grow(100, 50);
    w->resize(w->size() + grow);
    // Lets the resize be handled, so that the layout is applied before the geometries are read.
    QCoreApplication::processEvents();
    // Growing by 100 by 50, the comment field only widens, the report both widens and grows
    // taller, OK moves down by 50, and the status label and address field stay where they are.
    QCOMPARE(w->txtComment->geometry(), comment.adjusted(0, 0, 100, 0));
    QCOMPARE(w->txtReport->geometry(), report.adjusted(0, 0, 100, 50));
    QCOMPARE(w->btnOK->geometry(), ok.translated(0, 50));
    QCOMPARE(w->labStatus->geometry(), status);
    QCOMPARE(w->txtEmail->geometry(), email);
    // Restores the size, because the window outlives this test.
    w->resize(w->size() - grow);
  });
}

QTEST_MAIN(TestReportingWinErr)
#include "test_reporting_winerr.moc"
