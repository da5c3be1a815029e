#include "app/App.h"

#include <QAction>
#include <QDir>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

#include "BuildConfig.h"
#include "app/MenuBar1.h"
#include "app/SingleInstance.h"
#include "engine/FileTypes.h"
#include "info/AboutWindow.h"
#include "info/WinSplash.h"
#include "info/winHelp.h"
#include "mainwindow/winMain.h"
#include "platform/Clock.h"
#include "platform/Menus.h"
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include "prefs/winPrefs.h"
#include "reporting/UpdateCheck.h"

namespace {
constexpr int kStepPauseMs = 200;
constexpr double kSplashMinimumMs = 2000.0;
constexpr auto kProductName = "Datovane";
// Documents from other starts waiting to be opened: two full requests.
constexpr qsizetype kMaxHandedOver = 2 * SingleInstance::kMaxPaths;
}  // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setObjectName(QStringLiteral("App"));
  setApplicationName(QString::fromLatin1(kProductName));
  InstallAppLook(*this);
  // Quitting after the last window starts once the main window is up: neither the splash nor
  // a question asked during start-up may end the program by closing.
  setQuitOnLastWindowClosed(false);
  CommandLine = arguments().join(QLatin1Char(' '));
  // The menu bar is made with the application object.
  MenuBar1::instance();
  MenuBar1::SetQuitSequence([this] { Quit(); });
}

App::~App() {
  MenuBar1::SetQuitSequence({});
  MenuBar1::release();
}

int App::Run(const QStringList& documentArguments) {
  {
    QStringList paths;
    for (const QString& arg : documentArguments) {
      const FolderItem item = DocumentFromArgument(arg);
      if (!item.IsNull()) paths << item.AbsolutePath();
    }
    mInstance = new SingleInstance(this);
    connect(mInstance, &SingleInstance::documentsHandedOver, this, &App::OpenHandedOver);
    switch (mInstance->Begin(paths)) {
      case SingleInstance::Role::HandedOver:
        return 0;
      case SingleInstance::Role::NoAnswer:
        // A copy runs (it holds the lock) but does not answer: a second window would only
        // compete with it for the same preferences and documents.
        MsgBox(QStringLiteral("Datovane is already running but does not respond.\n\n"
                              "Please try again once it has finished what it is doing."));
        return 1;
      case SingleInstance::Role::Running:
        break;
    }
  }
  // A quit that did not come through Quit (the platform's own) still writes the preferences.
  connect(this, &QCoreApplication::aboutToQuit, this, &App::QuitNow);
  connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Quit(); });
  try {
    AddMenuHandlers();
    MakeDefaultView();
    // Every argument is a document: a file manager opens a settings file by passing its path.
    Launch(documentArguments);
  } catch (...) {
    Event_UnhandledException(std::current_exception());
    return 1;  // a crash is never reported as success
  }
  // Exceptions from event handlers reach App::notify, which reports them.
  return exec();
}

int App::exec() {
  App* app = instance();
  if (app) app->mLoopRunning = true;
  const int code = QApplication::exec();
  if ((app = instance())) app->mLoopRunning = false;
  return code;
}

void App::Quit() {
  if (mQuitting || mQuitDone) return;
  mQuitting = true;
  // Nothing but this sequence ends the program from here on: a window closing last must not
  // end the loop while a message of the sequence waits for the user.
  setQuitOnLastWindowClosed(false);
  // Later starts wait while the quit goes on; the lock is kept until the program ends.
  if (mInstance) mInstance->Suspend();
  QTimer::singleShot(0, this, &App::QuitNow);
}

void App::QuitNow() {
  if (mQuitDone) return;
  mQuitting = true;
  setQuitOnLastWindowClosed(false);
  if (mInstance) mInstance->Suspend();
  // Each window's close event gets its say (and stores its geometry) first.
  closeAllWindows();
  for (QWidget* w : topLevelWidgets()) {
    if (w->isVisible() && !w->inherits("QMenu")) {
      mQuitting = false;   // a window refused: the program goes on
      setQuitOnLastWindowClosed(true);
      if (mInstance) mInstance->Listen();
      return;
    }
  }
  mQuitDone = true;
  Event_Close();
  QCoreApplication::exit(0);
}

void App::OpenHandedOver(const QStringList& paths) {
  if (mQuitting || mQuitDone) return;
  // Requests pile up behind a message that waits for the user; past the bound a request is
  // dropped whole, never cut.
  if (mHandedOver.size() + qMax<qsizetype>(1, paths.size()) > kMaxHandedOver) return;
  mHandedOver += paths;
  if (paths.isEmpty()) mHandedOver += QString();   // still asks to come to the front
  OpenNextHandedOver();
}

void App::OpenNextHandedOver() {
  // One at a time, each after the one before has finished (its messages included).
  if (!mLaunched || mOpeningHandedOver) return;
  mOpeningHandedOver = true;
  while (!mHandedOver.isEmpty() && !mQuitting) {
    const QString path = mHandedOver.takeFirst();
    if (path.isEmpty()) continue;
    const FolderItem item(path);
    if (item.Exists()) {
      Event_OpenDocument(item);
    } else {
      // It came from another start's command line, which named it.
      MsgBox(QStringLiteral("Error opening settings file.\n\n") + item.AbsolutePath() +
             QStringLiteral(" does not exist."));
    }
  }
  mOpeningHandedOver = false;
  if (mQuitting) return;
  if (winMain* w = winMain::existing()) {
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
  }
}

App* App::instance() {
  return qobject_cast<App*>(QCoreApplication::instance());
}

FolderItem App::ExecutableFile() const {
  return FolderItem(QCoreApplication::applicationFilePath());
}

QAction* App::AppleAbout() {
  return MenuBar1::instance()->item(QStringLiteral("AppleAbout"));
}

void App::AddMenuHandlers() {
  BindMenuHandler(this, QStringLiteral("AppleAbout"), [this] { return AppleAbout_Action(); });
  BindMenuHandler(this, QStringLiteral("HelpHelp"), [this] { return HelpHelp_Action(); });
  BindMenuHandler(this, QStringLiteral("HelpDonate"), [this] { return HelpDonate_Action(); });
  BindMenuHandler(this, QStringLiteral("HelpVisitWebsite"),
                  [this] { return HelpVisitWebsite_Action(); });
  BindMenuHandler(this, QStringLiteral("FilePreferences"),
                  [this] { return FilePreferences_Action(); });
  BindMenuHandler(this, QStringLiteral("HelpCheckforUpdate"),
                  [this] { return HelpCheckforUpdate_Action(); });
}

void App::MakeDefaultView() {
  winMain::instance();
}

void App::Launch(const QStringList& documentArguments) {
  Event_Open();
  winMain::instance()->Open();
  setQuitOnLastWindowClosed(true);
  // After the main window has opened, so its default settings cannot overwrite the document.
  for (const QString& arg : documentArguments) Event_OpenDocument(DocumentFromArgument(arg));
  // Documents handed over by later starts meanwhile.
  mLaunched = true;
  if (!mHandedOver.isEmpty()) OpenNextHandedOver();
}

FolderItem App::DocumentFromArgument(const QString& argument) {
  if (argument.isEmpty()) return FolderItem();
  QString path = argument;
  const QUrl url(argument);
  // File managers may hand over a file:// address instead of a path.
  if (url.isLocalFile() && argument.startsWith(QLatin1String("file:")))
    path = url.toLocalFile();
  return FolderItem(QDir::current().absoluteFilePath(path));
}

void App::Event_Open() {
  const double t0 = Clock::Microseconds() / 1000.0;

  auto* splash = new WinSplash();
  splash->Show(true);
  splash->repaint();

  splash->UpdateProgress(QStringLiteral("Initializing..."), 10);
  Pause(kStepPauseMs);

  if (QAction* about = AppleAbout()) about->setText(QStringLiteral("&About Datovane"));

  // AutoQuit: applied once the main window is open (Launch), see the constructor.

  splash->UpdateProgress(QStringLiteral("Reading preferences..."), 50);
  Pause(kStepPauseMs);
  ReadPrefs();

  if (Pref_UpdateCheck) {
    splash->UpdateProgress(QStringLiteral("Checking for updates..."), 90);
    // An answer during the pauses below waits for the splash to close: start-up never waits
    // for the user to answer it.
    AboutModule::HoldAnswer();
    AboutModule::CheckUpdate(true);
    Pause(kStepPauseMs);
  }

  splash->UpdateProgress(QStringLiteral("Done"), 100);

  const double elapsed = Clock::Microseconds() / 1000.0 - t0;
  if (elapsed < kSplashMinimumMs) {
    const int rest = int(kSplashMinimumMs - elapsed);   // cut, like every fraction we convert
    if (rest > 0) Pause(rest);
  }

  splash->close();
  AboutModule::ReleaseAnswer();
}

void App::Event_Close() {
  if (mClosed) return;
  mClosed = true;
  WritePrefs();
}

void App::Event_OpenDocument(const FolderItem& item) {
  if (item.IsNull()) return;
  if (item.Exists()) {
    winMain::instance()->LoadSettings(item);
    return;
  }
  const int fields = CommandLine.isEmpty() ? 0 : int(CommandLine.split(QLatin1Char(' ')).size());
  if (fields >= 2) {
    MsgBox(QStringLiteral("Error opening settings file.\n\n") + item.AbsolutePath() +
           QStringLiteral(" does not exist."));
  }
}

bool App::AppleAbout_Action() {
  AboutWindow::instance()->Show(true);
  return true;
}

bool App::HelpHelp_Action() {
  winHelp::instance()->show();
  winHelp::instance()->raise();
  winHelp::instance()->activateWindow();
  return true;
}

QString App::DonateUrl() {
  QString name = QString::fromLatin1(kProductName);
  name.replace(QLatin1Char(' '), QLatin1String("%20"));
  return QStringLiteral(DATOVANE_DONATE_URL) + QStringLiteral("/cgi-bin/webscr") +
         QStringLiteral("?cmd=_donations") +
         QStringLiteral("&business=") + QString::fromUtf8(QUrl::toPercentEncoding(
                                            QStringLiteral(DATOVANE_DONATE_ACCOUNT), "@")) +
         QStringLiteral("&lc=US") + QStringLiteral("&item_name=") + name +
         QStringLiteral("%20Development&currency_code=USD");
}

QString App::HomeUrl() {
  return QStringLiteral(DATOVANE_HOME_URL);
}

bool App::HelpDonate_Action() {
  OpenUrl(QUrl(DonateUrl(), QUrl::StrictMode));
  return true;
}

bool App::HelpVisitWebsite_Action() {
  OpenUrl(QUrl(HomeUrl(), QUrl::StrictMode));
  return true;
}

bool App::FilePreferences_Action() {
  // A window of its own, not a sheet on whichever window is in front.
  winPrefs* prefs = winPrefs::instance();
  if (!prefs->isVisible()) {
    prefs->setWindowModality(Qt::NonModal);
    prefs->show();
  }
  prefs->raise();
  prefs->activateWindow();
  return true;
}

bool App::HelpCheckforUpdate_Action() {
  AboutModule::CheckUpdate(false);
  return true;
}
