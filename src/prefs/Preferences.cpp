/*
 * Keeps preferences in a dictionary looked up by case-folded key, with a separate list holding
 * each key's first spelling in first-put order, and stores them as a plist-style text of key and
 * string pairs in the generic config folder. Get stores its default on a miss, so every key asked
 * for is written on the next WriteFile. ReadText scans for the markers instead of parsing XML, and
 * every value it reads arrives as text that ToInt32 and ToBoolean convert. Problems are collected
 * in mMessages and also passed to ShowMessage when it is set.
 */
#include "prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/SafeWrite.h"
#include "platform/SmallFile.h"
#include <QStandardPaths>
#include <limits>

namespace {
const QString kKeyOpen = QStringLiteral("<key>");
const QString kKeyClose = QStringLiteral("</key>");
const QString kStringOpen = QStringLiteral("<string>");
const QString kStringClose = QStringLiteral("</string>");

// Keys are looked up the way the rest of the program compares texts: letter case aside. The
// file keeps the spelling a key had when it was first stored.
QString DictKey(const QString& key) { return key.toCaseFolded(); }

// Rejects names that could leave the preferences folder or name no file: empty, a dot entry, a
// slash or a NUL.
bool IsPlainFileName(const QString& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
         !name.contains(QChar(0));
}
}  // namespace

Preferences::Preferences() { Clear(); }

void Preferences::Clear() {
  // The dictionary and the key list must stay in step, because WriteFile walks mKeys to find each
  // value.
  mDict = QHash<QString, QVariant>();
  mKeys.clear();
}

void Preferences::Message(const QString& text) {
  mMessages << text;
  if (ShowMessage) ShowMessage(text);
}

// A miss stores the default under the spelling given here, so the key and its default are saved by
// the next WriteFile.
QVariant Preferences::Get(const QString& key, const QVariant& defaultValue) {
  auto it = mDict.constFind(DictKey(key));
  if (it != mDict.constEnd()) return it.value();
  Put(key, defaultValue);
  return defaultValue;
}

// A key's spelling enters mKeys only on first insertion: Put("WinMain_Left", 1) then
// Put("winmain_left", 2) writes WinMain_Left with 2.
void Preferences::Put(const QString& key, const QVariant& value) {
  const QString k = DictKey(key);
  if (!mDict.contains(k)) mKeys << key;
  mDict.insert(k, value);
}

void Preferences::PutWin(const QString& prefix, const WindowSettings& settings) {
  Put(prefix + "_Left", settings.Left);
  Put(prefix + "_Top", settings.Top);
  Put(prefix + "_Width", settings.Width);
  // GetWin reads the same "_Heigth" key, so the two spellings must change together or stored
  // heights are no longer found.
  Put(prefix + "_Heigth", settings.Height);
}

// An entry that is missing comes back as -1 and is stored with that value by Get.
WindowSettings Preferences::GetWin(const QString& prefix) {
  WindowSettings s;
  s.Left = ToInt32(Get(prefix + "_Left", qint32(-1)));
  s.Top = ToInt32(Get(prefix + "_Top", qint32(-1)));
  s.Width = ToInt32(Get(prefix + "_Width", qint32(-1)));
  s.Height = ToInt32(Get(prefix + "_Heigth", qint32(-1)));
  return s;
}

// Creates the folder if needed; an empty result, from no location or a failed mkpath, makes
// FilePath empty and callers treat that as no file.
QString Preferences::PreferencesFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) return {};
  if (!QDir().mkpath(folder)) return {};
  return folder;
}

QString Preferences::FilePath() const {
  if (!IsPlainFileName(Filename)) return {};
  const QString folder = PreferencesFolder();
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(Filename);
}

// The ampersand is replaced first so the entities added after it are not escaped again; FromXML
// undoes &amp; last, so "&amp;lt;" comes back as "&lt;" and not "<".
QString Preferences::ToXML(const QString& text) {
  QString s = text;
  s.replace('&', QStringLiteral("&amp;"));
  s.replace('>', QStringLiteral("&gt;"));
  s.replace('<', QStringLiteral("&lt;"));
  return s;
}

QString Preferences::FromXML(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

// Booleans become "true" or "false" and integers decimal digits, the forms ToBoolean and
// NumberTextToInt32 read back.
QString Preferences::ValueText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int: return QString::number(value.toInt());
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    default: return value.toString();
  }
}

// Only the exact lowercase texts count; "True" or "1" give defaultValue.
bool Preferences::ToBoolean(const QVariant& value, bool defaultValue) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return defaultValue;
}

// Skips leading spaces and tabs and one sign, then reads digits up to the first non-digit; no
// digits gives 0. Example: " -12.7x" gives -12, and "99999999999" gives 2147483647.
qint32 Preferences::NumberTextToInt32(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate with a ceiling so no text of digits can overflow.
  constexpr qint64 ceiling = qint64(std::numeric_limits<qint32>::max()) + 1;
  qint64 magnitude = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i].unicode() - '0');
    // Capping at max + 1 keeps "-2147483648" exact, since its magnitude is one more than the
    // largest positive value, while any larger text still clamps.
    if (magnitude > ceiling) magnitude = ceiling;
  }
  // A fraction is dropped (truncated toward zero).
  const qint64 v = negative ? -magnitude : magnitude;
  if (v > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  if (v < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
  return qint32(v);
}

qint32 Preferences::ToInt32(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int: return value.toInt();
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: {
      const qint64 v = value.toLongLong();
      if (v > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
      if (v < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
      return qint32(v);
    }
    default: return NumberTextToInt32(value.toString());
  }
}

// Pairs up to the shorter of the two lists; keys and values are escaped, with a tab and a blank
// line between each key and its string.
QString Preferences::FileText(const QStringList& keys, const QStringList& values) {
  QString text;
  text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  text += QStringLiteral(
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n");
  text += QStringLiteral("<plist version=\"1.0\">\n");
  text += QStringLiteral("<dict>");
  for (int i = 0; i < keys.size() && i < values.size(); ++i) {
    text += QStringLiteral("\n\t<key>") + ToXML(keys[i]) + QStringLiteral("</key>\n\t\n\t<string>") +
            ToXML(values[i]) + QStringLiteral("</string>\n\t");
  }
  text += QStringLiteral("</dict>\n</plist>\n");
  text += QStringLiteral("\n");  // the stream's own line ending
  return text;
}

bool Preferences::ReadFile() {
  if (Filename.isEmpty()) {
    Message(QStringLiteral("Can't read preferences because no filename has been set"));
    return false;
  }
  const QString path = FilePath();
  if (path.isEmpty()) return false;
  // A failure reported by ReadSmallFile returns false with no message, unlike a missing filename.
  const SmallFile file = ReadSmallFile(path, MaxFileBytes, true);
  if (!file.ok()) return false;
  return ReadText(QString::fromUtf8(file.bytes));
}

// Returns false only when there is no key marker or no closing key marker after the first one; a
// pair cut short later just stops the reading, and the result is still true.
bool Preferences::ReadText(const QString& text) {
  const qsizetype first = text.indexOf(kKeyOpen);
  if (first < 0) return false;
  if (text.indexOf(kKeyClose, first) < 0) return false;

  // Every search starts past the previous one and the next key is looked for after the value
  // just read, so nothing is scanned twice and the loop is linear in the file's length whatever
  // the file holds. A missing marker ends the reading.
  qsizetype from = 0;
  for (;;) {
    const qsizetype k = text.indexOf(kKeyOpen, from);
    if (k < 0) break;
    const qsizetype keyStart = k + kKeyOpen.size();
    const qsizetype keyEnd = text.indexOf(kKeyClose, keyStart);
    if (keyEnd < 0) break;
    const qsizetype s = text.indexOf(kStringOpen, keyEnd);
    if (s < 0) break;
    const qsizetype valueStart = s + kStringOpen.size();
    const qsizetype valueEnd = text.indexOf(kStringClose, valueStart);
    if (valueEnd < 0) break;
    // Read entries go through Put, so a key already present keeps its first spelling and only its
    // value is replaced.
    Put(FromXML(text.mid(keyStart, keyEnd - keyStart)),
        FromXML(text.mid(valueStart, valueEnd - valueStart)));
    from = valueEnd + kStringClose.size();
  }
  return true;
}

void Preferences::WriteFile() {
  // The values are rendered from the dictionary in mKeys order, which is the order the keys were
  // first put.
  const QStringList keys = mKeys;
  QStringList values;
  values.reserve(keys.size());
  for (const QString& key : keys) values << ValueText(mDict.value(DictKey(key)));

  if (Filename.isEmpty()) {
    Message(QStringLiteral("can't write preferences because no filename has been set"));
    return;
  }
  // With nothing stored no file is written, so an empty set never replaces an existing file.
  if (keys.isEmpty()) {
    Message(QStringLiteral("can't write preferences because none have been set"));
    return;
  }
  const QString text = FileText(keys, values);
  const QString path = FilePath();
  if (path.isEmpty()) {
    Message(QStringLiteral("couldn't write preferences File"));
    return;
  }
  // A failed write keeps the old file; the reason tells the user why, and whether the file
  // could be kept at all.
  QString why;
  if (!WriteFileSafely(path, text.toUtf8(), &why))
    Message(QStringLiteral("couldn't write preferences File\n\n") + why);
}

void Preferences::DeleteFile() {
  const QString path = FilePath();
  if (path.isEmpty()) return;
  QFileInfo info(path);
  // isSymLink is checked too, since a dangling link reports exists() false yet should still be
  // removed.
  if (info.exists() || info.isSymLink()) QFile::remove(path);
}

// Moves only when the saved top-left point lies inside a screen, with its right and bottom edges
// excluded, and the first such screen is used; each size is taken only inside its inclusive range.
// Example: on a screen at 0,0 of 1920 x 1080 a Left of 1920 gives no move.
Preferences::WindowPlan Preferences::PlanWindowSettings(const WindowSettings& s,
                                                        const QList<QRect>& screens, int minWidth,
                                                        int maxWidth, int minHeight,
                                                        int maxHeight) {
  WindowPlan plan;
  for (const QRect& r : screens) {
    // 64-bit edges: a screen far out cannot overflow the right or bottom edge.
    const qint64 l = r.x(), t = r.y();
    const qint64 right = l + qint64(r.width()), bottom = t + qint64(r.height());
    if (l <= s.Left && s.Left < right && t <= s.Top && s.Top < bottom) {
      plan.move = true;
      plan.left = s.Left;
      plan.top = s.Top;
      break;
    }
  }
  if (minWidth <= s.Width && s.Width <= maxWidth) {
    plan.setWidth = true;
    plan.width = s.Width;
  }
  if (minHeight <= s.Height && s.Height <= maxHeight) {
    plan.setHeight = true;
    plan.height = s.Height;
  }
  return plan;
}
