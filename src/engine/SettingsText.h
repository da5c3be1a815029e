#pragma once
// SettingsText: the settings-file format (17 "key=value" lines) over a plain struct, and the
// reading and writing of such files. No widgets: the main window copies its controls into a
// SettingsValues and back.
#include "engine/RunValues.h"
#include "platform/Date.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class SettingsKey {
  Files, Folders, Aliases, Hidden, Contents, CreationDate, ModificationDate, Date,
  DateMode, DateValue, DateOffset, MonthOffset, YearOffset, Time, TimeMode, TimeValue,
  TimeOffset,
};

struct SettingsValues {
  bool files = true;
  bool folders = true;
  bool aliases = true;
  bool hidden = true;
  bool contents = true;
  bool creationDate = true;
  bool modificationDate = true;
  bool date = true;
  DateTimeMode dateMode = DateTimeMode::CurrentSystem;
  Date d;              // DateValue (year, month, day) and TimeValue (hour, minute, second)
  int dDay = 0;
  int dMonth = 0;
  int dYear = 0;
  bool time = true;
  DateTimeMode timeMode = DateTimeMode::CurrentSystem;
  Date dd;             // time offset: hour, minute and second of dd with ddSign
  int ddSign = 1;
};

namespace SettingsText {

constexpr int KeyCount = 17;
// Larger files are not settings files and are refused unread.
constexpr qint64 MaxFileSize = 64 * 1024;

// "true" under the program's text comparison (letter case ignored), anything else false.
bool StrToBool(const QString& s);
QString BoolToStr(bool b);
// Text comparison used for keys and Booleans: letter case is ignored.
bool SameText(const QString& a, const QString& b);

// The leading decimal number of a text (optional sign, digits, optional fraction dropped):
// a text without one reads as 0; nothing is returned when the number does not fit 64 bits.
std::optional<qint64> NumberText(const QString& text);

// The 17 lines in their order, joined by the line ending; no line ending after the last.
QString Write(const SettingsValues& values);

// Applies each line of the text to values, in order; a line with an unknown key or a value
// that cannot be held (mode outside 0..2, impossible or partial date or time, number outside
// 32 bits, time offset of a day or more) changes nothing. applied(key) runs after each line
// that changed values.
void Read(const QString& text, SettingsValues& values,
          const std::function<void(SettingsKey)>& applied = {});

// The whole text of a settings file; nothing when it cannot be read or is no settings file
// (not a regular file, larger than MaxFileSize, or binary). A UTF-8 byte-order mark is dropped.
std::optional<QString> ReadFile(const QString& path, QString* error = nullptr);

// Writes the text as ASCII through a temporary file renamed over the target, so a failed write
// leaves an existing file intact. Returns whether the whole file was written.
bool WriteFile(const QString& path, const QString& text, QString* error = nullptr);

}  // namespace SettingsText
