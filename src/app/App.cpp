#include "app/App.h"

#include <QAction>
#include <QDir>
#include <QUrl>

#include "BuildConfig.h"
#include "app/FileTypes.h"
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
}

App::~App() {
  MenuBar1::release();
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
