#pragma once
// The seven preferences and how they travel between memory and the preferences file. App holds
// them in its Pref_ fields; these functions do the work so it can be run without an App, with
// the desktop (Shift key, message boxes, the program's place and version) passed in.
#include "prefs/WindowSettings.h"
#include <QString>
#include <functional>

struct PrefsValues {
  QString Version;          // "Pref_Version"
  QString ExecutableFile;   // "ExecutableFile"
  WindowSettings WinHelp;   // "Pref_WinHelp_..."
  WindowSettings WinMain;   // "Pref_WinMain_..."
  bool ShowDateColumns = true;
  bool ShowWarning = true;
  bool UpdateCheck = false;
};

struct PrefsEnvironment {
  QString executablePath;   // absolute path of the running program
  QString version;          // its short version text
  std::function<bool()> shiftKeyDown;
  std::function<int(const QString& text, int code, const QString& title)> msgBox;
  std::function<void(const QString& text)> message;   // plain message box
  std::function<void()> associateFileType;
};

inline constexpr const char* kPrefsFileName = "Datovane_Prefs.plist";

// Fills values from the preferences file; writes the defaults when no readable file existed.
void ReadPrefsValues(PrefsValues& values, const PrefsEnvironment& env);
// Writes the thirteen keys of values to the preferences file.
void WritePrefsValues(const PrefsValues& values, const PrefsEnvironment& env);
