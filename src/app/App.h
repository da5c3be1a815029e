#pragma once
// App: the one application object, its events, menu actions and the preferences in memory.
// Sections name the file that implements them; add members only to your own section.
#include "prefs/WindowSettings.h"
#include "platform/FolderItem.h"
#include <QApplication>
#include <QString>
#include <exception>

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

  // ---- Crash reporting (src/reporting/AppCrash.cpp) ----
  bool Event_UnhandledException(std::exception_ptr error);
  bool notify(QObject* receiver, QEvent* event) override;

  // ---- File-type registration (src/reporting/AppAssociate.cpp) ----
  void AssociateFileType();
};
