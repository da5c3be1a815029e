/*
 * Reads the named preferences file and returns every key's value as text.
 */
#include "support/PrefsFile.h"
#include "prefs/Preferences.h"

QMap<QString, QString> FileEntries() {
  Preferences p;
  p.Filename = "Datovane_Prefs.plist";
  QMap<QString, QString> m;
  if (!p.ReadFile()) return m;
  for (const QString& k : p.Keys()) m.insert(k, p.Get(k, "").toString());
  return m;
}
