/*
 * Moves the seven preferences between a PrefsValues and the preferences file, using a fresh
 * Preferences store each time. Reading may reset the file when Shift is held, and it stores the
 * running program's path and version and registers the file type when either differs. Writing puts
 * every key back and saves.
 */
#include "prefs/PrefsValues.h"
#include "prefs/Preferences.h"

void ReadPrefsValues(PrefsValues& v, const PrefsEnvironment& env) {
  Preferences store;
  store.ShowMessage = env.message;
  store.Filename = QString::fromLatin1(kPrefsFileName);
  const bool readable = store.ReadFile();

  if (readable && env.shiftKeyDown && env.shiftKeyDown()) {
    const QString text =
        QStringLiteral("Do you want to revert to the application default settings?") +
        QStringLiteral("\n\n") + QStringLiteral("The current application preferences will be overwritten.");
    // Without a msgBox the answer is 2, and only an answer of 1 deletes the file and empties the
    // store, so the Gets below fall back to their defaults.
    const int answer = env.msgBox ? env.msgBox(text, 33, QStringLiteral("Datovane - Reset Settings?")) : 2;
    if (answer == 1) {
      store.DeleteFile();
      store.Clear();
    }
  }

  v.ExecutableFile = store.Get(QStringLiteral("ExecutableFile"), QString()).toString();
  v.Version = store.Get(QStringLiteral("Pref_Version"), QString()).toString();

  // Paths on Linux are case-sensitive, so the comparison is exact.
  bool changed = v.ExecutableFile != env.executablePath;
  if (!changed) changed = v.Version != env.version;
  if (changed) {
    v.ExecutableFile = env.executablePath;
    v.Version = env.version;
    if (env.associateFileType) env.associateFileType();
  }

  v.WinMain = store.GetWin(QStringLiteral("Pref_WinMain"));
  v.WinHelp = store.GetWin(QStringLiteral("Pref_WinHelp"));

  v.UpdateCheck = Preferences::ToBoolean(store.Get(QStringLiteral("Pref_UpdateCheck"), false), false);
  v.ShowDateColumns =
      Preferences::ToBoolean(store.Get(QStringLiteral("Pref_ShowDateColumns"), true), true);
  v.ShowWarning = Preferences::ToBoolean(store.Get(QStringLiteral("Pref_ShowWarning"), true), true);

  // A missing or unreadable file gets written with the defaults the Gets above stored; a reset
  // store is not written here, because readable stays true.
  if (!readable) store.WriteFile();
}

void WritePrefsValues(const PrefsValues& v, const PrefsEnvironment& env) {
  Preferences store;
  store.ShowMessage = env.message;
  store.Filename = QString::fromLatin1(kPrefsFileName);
  store.Put(QStringLiteral("ExecutableFile"), v.ExecutableFile);
  store.Put(QStringLiteral("Pref_Version"), v.Version);
  store.PutWin(QStringLiteral("Pref_WinMain"), v.WinMain);
  store.PutWin(QStringLiteral("Pref_WinHelp"), v.WinHelp);
  store.Put(QStringLiteral("Pref_UpdateCheck"), v.UpdateCheck);
  store.Put(QStringLiteral("Pref_ShowDateColumns"), v.ShowDateColumns);
  store.Put(QStringLiteral("Pref_ShowWarning"), v.ShowWarning);
  store.WriteFile();
}
