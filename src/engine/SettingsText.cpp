/*
 * Turns settings values into "Key=value" lines and back, and reads and writes the settings file.
 * Write puts out one line per key in the order of kNames. Read goes line by line and matches keys
 * without regard to case. A value that fails its check leaves its field as it was, and applied is
 * called only for the keys that were set. ReadFile refuses files that cannot be read, are too
 * large, are not regular files or hold control bytes. WriteFile turns every non-ASCII character
 * into '?' before the bytes go to WriteFileSafely.
 */
#include "engine/SettingsText.h"
#include "platform/SafeWrite.h"
#include "platform/SmallFile.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <array>

#include <limits>

namespace SettingsText {
namespace {

const QString kEL = QStringLiteral("\n");

// Indexed by SettingsKey: Read casts the index of the matching name to SettingsKey, so this order
// must match the enum's.
const char* const kNames[KeyCount] = {
    "Files", "Folders", "Aliases", "Hidden", "Contents", "CreationDate", "ModificationDate",
    "Date", "DateMode", "DateValue", "DateOffset", "MonthOffset", "YearOffset", "Time",
    "TimeMode", "TimeValue", "TimeOffset",
};

// Zero-filled to the width: Pad(7, 2) gives "07".
QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

// The file holds a mode as its integer value.
int ModeOf(DateTimeMode mode) {
  switch (mode) {
    case DateTimeMode::Absolute: return 0;
    case DateTimeMode::Offset: return 1;
    case DateTimeMode::CurrentSystem: return 2;
  }
  // Reached only by a value outside the three enumerators, which is then written as 2.
  return 2;
}

bool Fits32(qint64 v) {
  return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// The three fields of a date or time; nothing when one of them is missing, empty or does not
// fit 32 bits.
std::optional<std::array<int, 3>> ThreeFields(const QString& value, QChar separator) {
  const QStringList parts = value.split(separator);
  // Fields after the third are ignored: "1/2/3/4" gives 1, 2, 3.
  if (parts.size() < 3) return std::nullopt;
  std::array<int, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const QString field = parts.at(i).trimmed();
    if (field.isEmpty()) return std::nullopt;
    const std::optional<qint64> n = NumberText(field);
    if (!n || !Fits32(*n)) return std::nullopt;
    out[size_t(i)] = int(*n);
  }
  return out;
}

bool IsBinary(const QByteArray& data) {
  for (char c : data) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0x7F) return true;
    // Tab, line feed, carriage return, form feed and vertical tab are allowed; any other byte
    // below 0x20, and 0x7F, marks the file as binary. Bytes of 0x80 and above pass, so UTF-8 text
    // is accepted.
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') return true;
  }
  return false;
}

}  // namespace

bool SameText(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Anything but "true" in any case reads as false, and that includes an empty value.
bool StrToBool(const QString& s) { return SameText(s, QStringLiteral("true")); }

QString BoolToStr(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

std::optional<qint64> NumberText(const QString& text) {
  int i = 0;
  const int n = int(text.size());
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  quint64 magnitude = 0;
  bool digits = false;
  const quint64 limit = quint64(std::numeric_limits<qint64>::max());
  while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
    digits = true;
    const unsigned digit = unsigned(text[i].unicode() - '0');
    // Stops before magnitude * 10 + digit can pass the qint64 maximum: "9223372036854775808" is
    // refused, and so is the negative minimum.
    if (magnitude > (limit - digit) / 10) return std::nullopt;  // too many digits
    magnitude = magnitude * 10 + digit;
    ++i;
  }
  // A fraction is dropped (the integer part counts); no digits at all reads as 0.
  if (!digits) return qint64(0);
  const qint64 v = qint64(magnitude);
  return negative ? -v : v;
}

QString Write(const SettingsValues& v) {
  // The time offset in seconds: 1:30:00 gives 5400, which a negative ddSign writes as -5400 and a
  // zero ddSign writes as 0.
  const qint64 hms = qint64(v.dd.Hour()) * 3600 + qint64(v.dd.Minute()) * 60 + v.dd.Second();
  const int sign = v.ddSign > 0 ? 1 : (v.ddSign < 0 ? -1 : 0);
  const QStringList lines = {
      QStringLiteral("Files=") + BoolToStr(v.files),
      QStringLiteral("Folders=") + BoolToStr(v.folders),
      QStringLiteral("Aliases=") + BoolToStr(v.aliases),
      QStringLiteral("Hidden=") + BoolToStr(v.hidden),
      QStringLiteral("Contents=") + BoolToStr(v.contents),
      QStringLiteral("CreationDate=") + BoolToStr(v.creationDate),
      QStringLiteral("ModificationDate=") + BoolToStr(v.modificationDate),
      QStringLiteral("Date=") + BoolToStr(v.date),
      QStringLiteral("DateMode=") + QString::number(ModeOf(v.dateMode)),
      QStringLiteral("DateValue=") + Pad(v.d.Year(), 4) + QLatin1Char('/') + Pad(v.d.Month(), 2) +
          QLatin1Char('/') + Pad(v.d.Day(), 2),
      QStringLiteral("DateOffset=") + QString::number(v.dDay),
      QStringLiteral("MonthOffset=") + QString::number(v.dMonth),
      QStringLiteral("YearOffset=") + QString::number(v.dYear),
      QStringLiteral("Time=") + BoolToStr(v.time),
      QStringLiteral("TimeMode=") + QString::number(ModeOf(v.timeMode)),
      QStringLiteral("TimeValue=") + Pad(v.d.Hour(), 2) + QLatin1Char(':') + Pad(v.d.Minute(), 2) +
          QLatin1Char(':') + Pad(v.d.Second(), 2),
      QStringLiteral("TimeOffset=") + QString::number(sign * hms),
  };
  return lines.join(kEL);
}

void Read(const QString& text, SettingsValues& v,
          const std::function<void(SettingsKey)>& applied) {
  QString normal = text;
  // Lines ending in CRLF or in a lone CR both split like LF.
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = normal.split(QLatin1Char('\n'));

  for (const QString& line : lines) {
    QString key;
    QString value;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A bare key has an empty value: a boolean key then reads false, and a mode key reads 0, which
    // is a valid mode.
    if (eq < 0) {
      key = line.trimmed();
    } else {
      key = line.left(eq).trimmed();
      const qsizetype eq2 = line.indexOf(QLatin1Char('='), eq + 1);
      // The value ends at a second '=': "Files=true=x" gives "true".
      value = (eq2 < 0 ? line.mid(eq + 1) : line.mid(eq + 1, eq2 - eq - 1)).trimmed();
    }

    int index = -1;
    for (int k = 0; k < KeyCount; ++k) {
      if (SameText(key, QLatin1String(kNames[k]))) {
        index = k;
        break;
      }
    }
    // Blank lines and unknown keys are skipped; when a key appears twice, the later line wins.
    if (index < 0) continue;
    const SettingsKey which = SettingsKey(index);

    // Boolean keys always count as set.
    bool changed = true;
    switch (which) {
      case SettingsKey::Files: v.files = StrToBool(value); break;
      case SettingsKey::Folders: v.folders = StrToBool(value); break;
      case SettingsKey::Aliases: v.aliases = StrToBool(value); break;
      case SettingsKey::Hidden: v.hidden = StrToBool(value); break;
      case SettingsKey::Contents: v.contents = StrToBool(value); break;
      case SettingsKey::CreationDate: v.creationDate = StrToBool(value); break;
      case SettingsKey::ModificationDate: v.modificationDate = StrToBool(value); break;
      case SettingsKey::Date: v.date = StrToBool(value); break;
      case SettingsKey::Time: v.time = StrToBool(value); break;
      case SettingsKey::DateMode:
      case SettingsKey::TimeMode: {
        const std::optional<qint64> n = NumberText(value);
        // Only 0 to 2 are taken; "1.5" reads as 1.
        if (!n || *n < 0 || *n > 2) {
          changed = false;
          break;
        }
        (which == SettingsKey::DateMode ? v.dateMode : v.timeMode) = DateTimeMode(*n);
        break;
      }
      case SettingsKey::DateValue: {
        const auto f = ThreeFields(value, QLatin1Char('/'));
        // The year must be within Date's range, and QDate refuses a day the month does not have,
        // such as month 2 with day 30.
        if (!f || (*f)[0] < Date::MinYear || (*f)[0] > Date::MaxYear ||
            !QDate::isValid((*f)[0], (*f)[1], (*f)[2])) {
          changed = false;
          break;
        }
        v.d.SetYMD((*f)[0], (*f)[1], (*f)[2]);
        break;
      }
      case SettingsKey::TimeValue: {
        const auto f = ThreeFields(value, QLatin1Char(':'));
        if (!f || (*f)[0] < 0 || (*f)[0] > 23 || (*f)[1] < 0 || (*f)[1] > 59 || (*f)[2] < 0 ||
            (*f)[2] > 59) {
          changed = false;
          break;
        }
        v.d.SetHMS((*f)[0], (*f)[1], (*f)[2]);
        break;
      }
      case SettingsKey::DateOffset:
      case SettingsKey::MonthOffset:
      case SettingsKey::YearOffset: {
        const std::optional<qint64> n = NumberText(value);
        // Offsets are refused unless they fit 32 bits.
        if (!n || !Fits32(*n)) {
          changed = false;
          break;
        }
        int& target = which == SettingsKey::DateOffset    ? v.dDay
                      : which == SettingsKey::MonthOffset ? v.dMonth
                                                          : v.dYear;
        target = int(*n);
        break;
      }
      case SettingsKey::TimeOffset: {
        const std::optional<qint64> n = NumberText(value);
        // Only values within one day are taken, from -86399 to 86399.
        if (!n || *n <= -86400 || *n >= 86400) {
          changed = false;
          break;
        }
        // Example: -5400 gives ddSign -1 with a = 5400, hour 1, minute (5400 - 3600) / 60 = 30,
        // second 0. Zero gives ddSign +1, which Write turns back into 0.
        const qint64 a = *n < 0 ? -*n : *n;
        v.ddSign = *n < 0 ? -1 : 1;
        const int hour = int(a / 3600);
        const int minute = int((a - 3600 * hour) / 60);
        const int second = int(a - 3600 * hour - 60 * minute);
        v.dd.SetHMS(hour, minute, second);
        break;
      }
    }
    // Refused values set no field and call nothing.
    if (changed && applied) applied(which);
  }
}

std::optional<QString> ReadFile(const QString& path, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<QString> {
    if (error) *error = why;
    return std::nullopt;
  };
  // An empty path fails before any read.
  if (path.isEmpty()) return fail(QStringLiteral("No file."));
  SmallFile file = ReadSmallFile(path, MaxFileSize);
  switch (file.status) {
    case SmallFile::Status::Ok: break;
    case SmallFile::Status::SystemError: return fail(file.systemMessage());
    case SmallFile::Status::NotRegularFile: return fail(QStringLiteral("Not a settings file."));
    case SmallFile::Status::TooLarge:
      return fail(QStringLiteral("The file is too large for a settings file."));
  }
  QByteArray& data = file.bytes;
  // The three-byte UTF-8 byte-order mark is removed before the binary test and the decoding.
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  if (IsBinary(data)) return fail(QStringLiteral("Not a settings file."));
  return QString::fromUtf8(data);
}

bool WriteFile(const QString& path, const QString& text, QString* error) {
  QByteArray ascii;
  ascii.reserve(text.size());
  for (QChar c : text) ascii.append(c.unicode() < 128 ? char(c.unicode()) : '?');
  return WriteFileSafely(path, ascii, error);
}

}  // namespace SettingsText
