#pragma once
// Preferences: the key/value store behind "Datovane_Prefs.plist" and the only code that reads
// or writes that file. The file is a property-list text of key and string pairs, composed and
// read with plain text operations; the reader takes nothing but the texts of the key and string
// elements, moves strictly forward and stops at the first missing marker, so a damaged file is
// read in bounded time.
//
// The store itself needs no widgets. CreateWindowSettings/ApplyWindowSettings on a real window
// are defined in the GUI library (PreferencesWindowGeometry.cpp); the arithmetic they use,
// PlanWindowSettings, is here so it can be checked against any list of screens.
#include "prefs/WindowSettings.h"
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

class Preferences {
public:
  Preferences();

  // Name of the file inside the Preferences folder; empty in a new store.
  QString Filename;

  // True when the file exists and holds a "<key>" with a "</key>" after it.
  bool ReadFile();
  // Reads the entries of a preferences file's text into the store; the result as ReadFile's.
  bool ReadText(const QString& text);
  void WriteFile();
  // Stores the default first when the key is missing, then returns the stored value. Keys are
  // found whatever their letter case.
  QVariant Get(const QString& key, const QVariant& defaultValue);
  void Put(const QString& key, const QVariant& value);
  void PutWin(const QString& prefix, const WindowSettings& settings);
  WindowSettings GetWin(const QString& prefix);
  void DeleteFile();
  void Clear();

  // Keys in the order the file lists them (first insertion order, first spelling).
  QStringList Keys() const { return mKeys; }
  int Count() const { return mKeys.size(); }

  // Plain messages ("couldn't write preferences File" ...) go here; without a sink they are
  // only recorded. App installs the message box.
  std::function<void(const QString&)> ShowMessage;
  QStringList Messages() const { return mMessages; }

  // The user's Preferences folder: $XDG_CONFIG_HOME, else ~/.config. Created when missing;
  // empty when it cannot be.
  static QString PreferencesFolder();
  // Full path of Filename in that folder; empty when Filename is not a plain file name or the
  // folder is unavailable.
  QString FilePath() const;

  // The whole file text for the given entries (keys and values already as text).
  static QString FileText(const QStringList& keys, const QStringList& values);
  static QString ToXML(const QString& text);
  static QString FromXML(const QString& text);

  // Value conversions. A Boolean reads true only from "true" and false only from "false";
  // anything else gives the caller's default. Numbers follow the number-text rule (leading
  // decimal number, else 0), the fraction dropped, saturated into 32 bits.
  static QString ValueText(const QVariant& value);
  static bool ToBoolean(const QVariant& value, bool defaultValue);
  static qint32 ToInt32(const QVariant& value);
  static qint32 NumberTextToInt32(const QString& text);

  // Files larger than this are read only up to it; a preferences file is a few kilobytes.
  static constexpr qint64 MaxFileBytes = 1 << 20;

  // What ApplyWindowSettings does to a window with the given limits on the given screens.
  struct WindowPlan {
    bool move = false;
    qint32 left = 0, top = 0;
    bool setWidth = false;
    qint32 width = 0;
    bool setHeight = false;
    qint32 height = 0;
  };
  static WindowPlan PlanWindowSettings(const WindowSettings& settings, const QList<QRect>& screens,
                                       int minWidth, int maxWidth, int minHeight, int maxHeight);

  // On a real window (GUI library): its frame position and its size.
  static WindowSettings CreateWindowSettings(const QWidget* window);
  // Position only when the saved corner lies in a screen's available area (screens seam), each
  // size only within the window's minimum and maximum.
  static void ApplyWindowSettings(const WindowSettings& settings, QWidget* window);

private:
  void Message(const QString& text);
  QHash<QString, QVariant> mDict;
  QStringList mKeys;
  QStringList mMessages;
};
