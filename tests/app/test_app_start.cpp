// Start-up and the application object: the open event's splash steps, pauses and minimum time
// (fake clock), the About caption, open-document requests, the start order with a document on
// the command line, the Help menu's addresses, Preferences by front window, and the close event.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QtTest>

#include "BuildConfig.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "engine/FileTypes.h"
#include "info/Version.h"
#include "mainwindow/winMain.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "prefs/PrefsValues.h"
#include "prefs/Preferences.h"
#include "prefs/winPrefs.h"
#include "reporting/HttpClient.h"
#include "reporting/UpdateCheck.h"
#include "support/HttpTestServer.h"
#include "support/TempTree.h"

namespace {
// Finds the splash by object name among top-level windows. This returns null once the splash has
// been deleted, not just hidden.
QWidget* LiveSplash() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("WinSplash")) return w;
  return nullptr;
}
// Yields the label text, a space and the bar value, for example "Reading preferences... 50", which
// is the form of the steps in openEvent_data.
QString StepOf(QWidget* splash) {
  auto* label = splash->findChild<QLabel*>("StatActivity");
  auto* bar = splash->findChild<QProgressBar*>("pProgress");
  return label->text() + " " + QString::number(bar->value());
}

// Writes a preferences file where only UpdateCheck varies, with the current executable and
// version. Every prompt answers 1, shift never counts as held and messages are dropped, so writing
// never waits on a user.
void WriteUpdateCheckPref(bool on) {
  PrefsValues v;
  v.UpdateCheck = on;
  v.ExecutableFile = App::instance()->ExecutableFile().AbsolutePath();
  v.Version = AboutModule::ShortVersionString();
  PrefsEnvironment env;
  env.executablePath = v.ExecutableFile;
  env.version = v.Version;
  env.shiftKeyDown = [] { return false; };
  env.msgBox = [](const QString&, int, const QString&) { return 1; };
  env.message = [](const QString&) {};
  env.associateFileType = [] {};
  WritePrefsValues(v, env);
}
}  // namespace

class TestAppStart : public QObject {
  Q_OBJECT
private slots:
  // Runs deferred deletions left by the previous test, so LiveSplash cannot find a splash that an
  // earlier test closed.
  void init() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Puts back the real clock and the real front window, since each test may replace both.
  void cleanup() {
    Clock::SetMicrosecondsSource({});
    MenuBar1::SetFrontWindowForTest(nullptr);
  }
  void openEvent_data();
  void openEvent();
  void updateAnswerAfterSplash();
  void openDocument_data();
  void openDocument();
  void documentArguments();
  void helpAddresses();
  void launchDeliversDocumentAfterMainWindowOpened();
  void preferencesByFrontWindow();
  void closeEventWritesOnce();
};

// The fake clock moves only inside pauses. With the check off, two 200 ms pauses leave 1600 ms of
// the 2000 ms minimum. With the check on, three leave 1400. Adding 300 us to each of two pauses
// makes 400.6 ms, so 1599.4 remains and is cut to 1599. An extra 1700 ms makes 2100 ms, past the
// minimum, so there is no final pause.
void TestAppStart::openEvent_data() {
  QTest::addColumn<bool>("updateCheck");
  QTest::addColumn<int>("firstPauseExtraMs");
  QTest::addColumn<int>("extraMicrosPerPause");
  QTest::addColumn<QStringList>("steps");   // the splash at each pause, then at its close
  QTest::addColumn<QList<int>>("pauses");
  const QStringList off{"Initializing... 10", "Reading preferences... 50", "Done 100"};
  const QStringList on{"Initializing... 10", "Reading preferences... 50",
                       "Checking for updates... 90", "Done 100"};
  QTest::newRow("check off") << false << 0 << 0 << off << QList<int>{200, 200, 1600};
  QTest::newRow("check on") << true << 0 << 0 << on << QList<int>{200, 200, 200, 1400};
  // A fraction of a millisecond left over is cut.
  QTest::newRow("fraction cut") << false << 0 << 300 << off << QList<int>{200, 200, 1599};
  // Steps that took 2000 ms or more: the splash closes right after "Done".
  QTest::newRow("slow start") << false << 1700 << 0 << off << QList<int>{200, 200};
  QTest::newRow("slow start, check on") << true << 2500 << 0 << on << QList<int>{200, 200, 200};
}

void TestAppStart::openEvent() {
  QFETCH(bool, updateCheck);
  QFETCH(int, firstPauseExtraMs);
  QFETCH(int, extraMicrosPerPause);
  QFETCH(QStringList, steps);
  QFETCH(QList<int>, pauses);

  HttpTestServer server;
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  WriteUpdateCheckPref(updateCheck);

  // Starting 250 us past a millisecond means the expected pauses depend only on the time that has
  // passed since this start.
  qint64 micros = 5'000'000'250;   // t0 is not a whole millisecond
  Clock::SetMicrosecondsSource([&] { return micros; });
  Seams::Script script;
  QStringList seen;
  bool splashShownAtPause = true;
  // At each pause this records whether the splash is up and what step it shows, then advances the
  // fake clock by the pause plus any extra from the row. The first pause also gets
  // firstPauseExtraMs.
  script.onPause = [&](int ms) {
    QWidget* splash = LiveSplash();
    splashShownAtPause = splashShownAtPause && splash && splash->isVisible();
    if (splash) seen << StepOf(splash);
    micros += qint64(ms) * 1000 + extraMicrosPerPause;
    if (script.pauses.size() == 1) micros += qint64(firstPauseExtraMs) * 1000;
  };
  Seams::ScriptGuard guard(script);
  // Open is expected to add the accelerator mark, which turns this into "&About Datovane".
  App::AppleAbout()->setText("About Datovane");

  App::instance()->Event_Open();

  QVERIFY(splashShownAtPause);
  QCOMPARE(script.pauses, pauses);
  QWidget* splash = LiveSplash();
  QVERIFY(splash);
  QVERIFY(!splash->isVisible());
  if (seen.size() < steps.size()) seen << StepOf(splash);  // "Done" without a final pause
  QCOMPARE(seen, steps);
  QCOMPARE(App::instance()->Pref_UpdateCheck, updateCheck);
  QCOMPARE(App::AppleAbout()->text(), QString("&About Datovane"));
  // Closing the splash destroys it and never ends the program.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!LiveSplash());
  QVERIFY(!QApplication::quitOnLastWindowClosed());
  QVERIFY(script.msgBoxes.isEmpty());

  // With the check on, exactly one request must reach the local server at the version file's path.
  // With the check off, a short wait must pass with no request at all.
  if (updateCheck) {
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(server.requests().first().path, QByteArray("/version/Datovane.ver"));
  } else {
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
  }
  // Clears the base URL so that later tests do not send requests to this server after it is gone.
  HTTPSocket::SetServerBaseUrl({});
}

// A newer version reported while the splash still stands must not open its dialog inside
// start-up (which would wait for the user): it comes once the splash has closed.
void TestAppStart::updateAnswerAfterSplash() {
  HttpTestServer server;
  HttpTestServer::Reply newer;
  // Builds a version whose first part is one higher than the running one, joined with dots, for
  // example 2.3.1 becomes 3.3.1, so the server always reports something newer.
  VersionParts online = AboutModule::CurrentVersion();
  online[0] += 1;
  QStringList fields;
  for (qint32 part : online) fields << QString::number(part);
  newer.body = fields.join('.').toUtf8();
  server.on("/version/Datovane.ver", newer);
  HTTPSocket::SetServerBaseUrl(server.baseUrl());
  WriteUpdateCheckPref(true);

  qint64 micros = 5'000'000'000;
  Clock::SetMicrosecondsSource([&] { return micros; });
  Seams::Script script;
  bool answered = false;
  script.onPause = [&](int ms) {
    micros += qint64(ms) * 1000;
    // The pause after the check has started: let its answer arrive now.
    UpdateCheckSocket* socket = AboutModule::mUpdateCheckSocket();
    // The third pause comes after the "Checking for updates..." step. Waiting here until the
    // socket is no longer busy makes the answer arrive while the splash still stands.
    if (script.pauses.size() == 3 && socket)
      answered = QTest::qWaitFor([&] { return !socket->IsBusy(); }, 10000);
  };
  Seams::ScriptGuard guard(script);

  App::instance()->Event_Open();

  QVERIFY(answered);
  // The answer is already in, yet no dialog has opened during start-up. The next check waits for
  // it to show up afterwards.
  QVERIFY(script.messageDialogs.isEmpty());
  QVERIFY(QTest::qWaitFor([&] { return !script.messageDialogs.isEmpty(); }, 5000));
  QCOMPARE(script.messageDialogs.size(), 1);
  QCOMPARE(script.messageDialogs[0].message, QString("A new version is available online."));
  QWidget* splash = LiveSplash();
  QVERIFY(!splash || !splash->isVisible());

  // Later checks are not held: from the menu the answer comes as soon as it arrives.
  QVERIFY(MenuBar1::instance()->Dispatch("HelpCheckforUpdate"));
  QVERIFY(QTest::qWaitFor([&] { return script.messageDialogs.size() == 2; }, 5000));
  // Lets go of the update check before the test server goes out of scope.
  AboutModule::ReleaseUpdateCheck();
  HTTPSocket::SetServerBaseUrl({});
}

void TestAppStart::openDocument_data() {
  QTest::addColumn<QString>("commandLine");
  QTest::addColumn<QString>("document");   // "" = nil, "missing" or "existing"
  QTest::addColumn<bool>("message");
  QTest::addColumn<bool>("loaded");
  // Only a missing document with a second command-line field reports an error. A missing one with
  // a single field and a null item stay silent.
  QTest::newRow("nil") << "datovane x" << "" << false << false;
  QTest::newRow("missing, one field") << "/opt/datovane" << "missing" << false << false;
  QTest::newRow("missing, two fields") << "/opt/datovane gone.dvs" << "missing" << true << false;
  QTest::newRow("existing of any name") << "/opt/datovane notes.txt" << "existing" << false
                                        << true;
}

void TestAppStart::openDocument() {
  QFETCH(QString, commandLine);
  QFETCH(QString, document);
  QFETCH(bool, message);
  QFETCH(bool, loaded);
  TempTree tree;
  winMain* w = winMain::instance();
  // Starting checked means a loaded document, which says Files=false, shows up as the box turning
  // off.
  w->chkFiles->setChecked(true);
  FolderItem item;
  if (document == "missing") item = FolderItem(tree.Path("gone.dvs"));
  if (document == "existing") item = FolderItem(tree.File("notes.txt", "Files=false\n"));

  Seams::Script script;
  Seams::ScriptGuard guard(script);
  App* app = App::instance();
  // CommandLine is swapped only around the call and restored right after, since later tests share
  // the one App.
  const QString keep = app->CommandLine;
  app->CommandLine = commandLine;
  app->Event_OpenDocument(item);
  app->CommandLine = keep;

  QCOMPARE(script.msgBoxes.size(), message ? 1 : 0);
  if (message) {
    QCOMPARE(script.msgBoxes.first().text,
             "Error opening settings file.\n\n" + tree.Path("gone.dvs") + " does not exist.");
    // The message box is expected with code -1.
    QCOMPARE(script.msgBoxes.first().code, -1);
  }
  QCOMPARE(w->chkFiles->isChecked(), !loaded);
}

void TestAppStart::documentArguments() {
  TempTree tree;
  const QString keep = QDir::currentPath();
  QVERIFY(QDir::setCurrent(tree.Root()));
  // Resolved while the temporary folder is current. A relative argument joins that folder, a file
  // URL is decoded from %20 to a space, and an empty argument gives a null item.
  const FolderItem rel = App::DocumentFromArgument("sub/My Settings.dvs");
  const FolderItem url = App::DocumentFromArgument("file:///tmp/a%20b.dvs");
  const FolderItem none = App::DocumentFromArgument("");
  // The working folder is restored before comparing, so a failed check cannot leave it changed.
  QDir::setCurrent(keep);
  QCOMPARE(rel.AbsolutePath(), QDir(tree.Root()).filePath("sub/My Settings.dvs"));
  QCOMPARE(url.AbsolutePath(), QString("/tmp/a b.dvs"));
  QVERIFY(none.IsNull());
}

void TestAppStart::helpAddresses() {
  Seams::Script script;
  Seams::ScriptGuard guard(script);
  QMainWindow other;   // a window in front that takes none of these
  MenuBar1::SetFrontWindowForTest(&other);
  QVERIFY(MenuBar1::instance()->Dispatch("HelpDonate"));
  QVERIFY(MenuBar1::instance()->Dispatch("HelpVisitWebsite"));
  QCOMPARE(script.openedUrls.size(), 2);
  QCOMPARE(script.openedUrls[0].toString(QUrl::FullyEncoded),
           QString(DATOVANE_DONATE_URL "/cgi-bin/webscr?cmd=_donations&business=") +
               QUrl::toPercentEncoding(DATOVANE_DONATE_ACCOUNT, "@") +
               "&lc=US&item_name=Datovane%20Development&currency_code=USD");
  QCOMPARE(script.openedUrls[0].query(QUrl::FullyDecoded).contains("item_name=Datovane Development"),
           true);
  QCOMPARE(script.openedUrls[1], QUrl(DATOVANE_HOME_URL));
}

// default.dvs sets Files=true and Folders=false, and the document sets Files=false. Both boxes
// start checked. Folders going off shows the defaults were read, and Files ending off shows the
// document came after them, since defaults read later would turn Files back on.
void TestAppStart::launchDeliversDocumentAfterMainWindowOpened() {
  TempTree tree;
  const QString folder = winMain::SettingsFolderPath();
  QVERIFY(QDir().mkpath(folder));
  QFile defaults(QDir(folder).filePath("default.dvs"));
  QVERIFY(defaults.open(QIODevice::WriteOnly));
  defaults.write("Files=true\nFolders=false\n");
  defaults.close();
  const QString doc = tree.File("doc.dvs", "Files=false\n");

  Seams::Script script;
  Seams::ScriptGuard guard(script);
  winMain* w = winMain::instance();
  w->chkFiles->setChecked(true);
  w->chkFolders->setChecked(true);
  App::instance()->Launch({doc});

  QVERIFY(w->isVisible());
  QVERIFY(!w->chkFolders->isChecked());   // default.dvs was read by the window's open event
  QVERIFY(!w->chkFiles->isChecked());     // and the document after it
  QVERIFY(QApplication::quitOnLastWindowClosed());
  QVERIFY(script.msgBoxes.isEmpty());
}

void TestAppStart::preferencesByFrontWindow() {
  winMain* w = winMain::instance();
  // With the main window in front, Preferences opens modal to that window. With any other window
  // in front, the next half expects it non-modal.
  MenuBar1::SetFrontWindowForTest(w);
  QVERIFY(MenuBar1::instance()->Dispatch("FilePreferences"));
  QVERIFY(winPrefs::existing() && winPrefs::existing()->isVisible());
  QCOMPARE(winPrefs::existing()->windowModality(), Qt::WindowModal);
  winPrefs::existing()->close();
  // Deletes the first Preferences window before the second dispatch, so existing() then refers to
  // the one the help window opened.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QMainWindow help;
  MenuBar1::SetFrontWindowForTest(&help);
  QVERIFY(MenuBar1::instance()->Dispatch("FilePreferences"));
  QVERIFY(winPrefs::existing()->isVisible());
  QCOMPARE(winPrefs::existing()->windowModality(), Qt::NonModal);
  winPrefs::existing()->close();
}

// The first Event_Close writes the preferences file. The second, after the file was removed,
// writes nothing, so the write happens once per run.
void TestAppStart::closeEventWritesOnce() {
  const QString file = Preferences::PreferencesFolder() + "/" + kPrefsFileName;
  QFile::remove(file);
  App::instance()->Event_Close();
  QVERIFY(QFile::exists(file));
  QFile::remove(file);
  App::instance()->Event_Close();
  QVERIFY(!QFile::exists(file));
}

// One App with its menu handlers and default view serves every test, which reach it through
// App::instance().
int main(int argc, char** argv) {
  FileTypes1::Initialize();
  App app(argc, argv);
  app.AddMenuHandlers();
  app.MakeDefaultView();
  TestAppStart t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_app_start.moc"
