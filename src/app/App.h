#pragma once
// App: the one application object, its events, menu actions and the preferences in memory.
// Each section names the file that implements it.
#include "prefs/WindowSettings.h"
#include "platform/FolderItem.h"
#include <QApplication>
#include <QString>
#include <QStringList>
#include <exception>

class QAction;
class SingleInstance;

class App : public QApplication {
  Q_OBJECT
public:
  App(int& argc, char** argv);
  ~App() override;
  static App* instance();

  // ---- Preferences in memory (src/prefs/AppPrefs.cpp implements ReadPrefs/WritePrefs) ----
  WindowSettings Pref_WinMain;
  WindowSettings Pref_WinHelp;
  bool Pref_ShowDateColumns = true;
  bool Pref_ShowWarning = true;
  bool Pref_UpdateCheck = false;
  QString Pref_Version;
  QString Pref_ExecutableFile;
  void ReadPrefs();
  void WritePrefs();

  // The running program's executable file.
  FolderItem ExecutableFile() const;

  // ---- Start-up, events and menu actions (src/app/App.cpp) ----
  void Event_Open();
  void Event_Close();
  void Event_OpenDocument(const FolderItem& item);
  bool AppleAbout_Action();
  bool HelpHelp_Action();
  bool HelpDonate_Action();
  bool HelpVisitWebsite_Action();
  bool FilePreferences_Action();
  bool HelpCheckforUpdate_Action();
  // Start routine steps after the App exists: bind the six items, create the main window
  // (hidden), then Launch: open event, the main window's open event, quitting after the last
  // window from then on, and the documents named on the command line.
  void AddMenuHandlers();
  void MakeDefaultView();
  void Launch(const QStringList& documentArguments);
  // The whole program after the application object exists: hands the documents to a copy that
  // runs already (then returns 0 at once; 1, after saying so, when that copy does not answer
  // in time), or becomes the running copy, runs the start routine, Launch and the event loop.
  // Returns the exit code.
  int Run(const QStringList& documentArguments);
  // The one quit sequence, whatever asks for it (Quit from any window, the main window's close
  // box, the end of the session): every window closes, the preferences are written (any
  // message waits for the user), then the event loop ends. The rest runs from the event loop;
  // a window that refuses to close cancels it.
  void Quit();
  // The event loop (hides QApplication::exec): a crash before it runs must end the program
  // by itself, as a quit request would be lost.
  static int exec();
  // A command-line argument as a file, resolved against the current folder (nil when empty).
  static FolderItem DocumentFromArgument(const QString& argument);
  // The command line's text: the arguments joined by single blanks.
  QString CommandLine;
  // Addresses that the Help menu opens.
  static QString DonateUrl();
  static QString HomeUrl();
  // The About item, found by name in the menu bar.
  static QAction* AppleAbout();

  // ---- Crash reporting (src/reporting/AppCrash.cpp) ----
  bool Event_UnhandledException(std::exception_ptr error);
  bool notify(QObject* receiver, QEvent* event) override;

  // ---- File-type registration (src/reporting/AppAssociate.cpp) ----
  void AssociateFileType();

private:
  bool mClosed = false;   // Event_Close has run
  void QuitNow();
  void OpenHandedOver(const QStringList& paths);
  void OpenNextHandedOver();
  bool mQuitting = false;
  bool mQuitDone = false;
  bool mLoopRunning = false;   // exec's event loop has started and not yet ended
  bool mLaunched = false;      // documents from another start are opened only after Launch
  bool mOpeningHandedOver = false;
  QStringList mHandedOver;
  SingleInstance* mInstance = nullptr;
};
