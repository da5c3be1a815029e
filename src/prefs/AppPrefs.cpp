// App's preferences: the seven Pref_ fields to and from "Datovane_Prefs.plist".
#include "app/App.h"
#include "info/Version.h"
#include "platform/Seams.h"
#include "prefs/PrefsValues.h"

namespace {
// Builds the seams the shared prefs reader needs: a null executable gives an empty path, and the
// callbacks wrap the platform message box, the Shift key test and file-type association; the
// associateFileType lambda holds the app pointer, so the environment must not outlive the app.
PrefsEnvironment Environment(App* app) {
  PrefsEnvironment env;
  const FolderItem exe = app->ExecutableFile();
  env.executablePath = exe.IsNull() ? QString() : exe.AbsolutePath();
  env.version = AboutModule::ShortVersionString();
  env.shiftKeyDown = [] { return ShiftKeyDown(); };
  env.msgBox = [](const QString& text, int code, const QString& title) {
    return MsgBox(text, code, title);
  };
  env.message = [](const QString& text) { MsgBox(text); };
  env.associateFileType = [app] { app->AssociateFileType(); };
  return env;
}

// Copies the seven Pref_ fields into a value record, so ReadPrefs hands the reader the current
// values as its starting point.
PrefsValues FromApp(const App* app) {
  PrefsValues v;
  v.Version = app->Pref_Version;
  v.ExecutableFile = app->Pref_ExecutableFile;
  v.WinHelp = app->Pref_WinHelp;
  v.WinMain = app->Pref_WinMain;
  v.ShowDateColumns = app->Pref_ShowDateColumns;
  v.ShowWarning = app->Pref_ShowWarning;
  v.UpdateCheck = app->Pref_UpdateCheck;
  return v;
}
}  // namespace

// Each field is copied back one by one after reading; a field added to PrefsValues must be added
// here, in FromApp and nowhere else.
void App::ReadPrefs() {
  PrefsValues v = FromApp(this);
  ReadPrefsValues(v, Environment(this));
  Pref_Version = v.Version;
  Pref_ExecutableFile = v.ExecutableFile;
  Pref_WinHelp = v.WinHelp;
  Pref_WinMain = v.WinMain;
  Pref_ShowDateColumns = v.ShowDateColumns;
  Pref_ShowWarning = v.ShowWarning;
  Pref_UpdateCheck = v.UpdateCheck;
}

void App::WritePrefs() { WritePrefsValues(FromApp(this), Environment(this)); }
