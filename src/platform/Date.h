#pragma once
// Date: local wall-clock fields with the program's date semantics.
//
// TotalSeconds counts wall-clock seconds since 1904-01-01 00:00:00 local time, so 0 is that
// moment in every time zone and adding 86,400 keeps the time of day across DST changes.
// Field setters carry an overflow into the next field (month 14 = February of the next year,
// second 75 = one minute and 15 seconds). SetYMD sets a calendar day exactly.
// Conversions to and from file-system time go through the local time zone, here only.
#include <QString>
#include <QtGlobal>
#include <optional>
#include <compare>

class QLocale;

class Date {
public:
  // A new Date holds the current local date and time (through the clock seam in Clock.h).
  Date();
  static Date FromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static Date FromTotalSeconds(qint64 secs);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int DayOfWeek() const;  // 1 = Sunday ... 7 = Saturday

  // Each setter carries an overflow (or a negative value) into the next larger field. Year,
  // month and day set one after another land exactly on that day (31 January, then month 2,
  // then day 15 gives 15 February), although in between the value reads as carried.
  void SetYear(int v);
  void SetMonth(int v);
  void SetDay(int v);
  void SetHour(int v);
  void SetMinute(int v);
  void SetSecond(int v);
  // Exactly that calendar day; the time of day stays. Out-of-range day/month carry.
  void SetYMD(int year, int month, int day);
  void SetHMS(int hour, int minute, int second);

  double TotalSeconds() const;          // the framework's Double view
  void SetTotalSeconds(double secs);    // saturates into the supported range
  qint64 TotalSecondsExact() const;     // exact 64-bit value
  void SetTotalSecondsExact(qint64 secs);

  // The offset from UTC in hours: the one remembered from the instant the date was made from
  // (or set here), else the one in force at the wall-clock time. Setting it never shifts the
  // wall-clock fields; it only picks which of two instants a repeated wall-clock time means.
  double GMTOffset() const;
  void SetGMTOffset(double hours);

  QString SQLDateTime() const;  // "YYYY-MM-DD HH:MM:SS"
  QString SQLDate() const;      // "YYYY-MM-DD"
  // The locale's short date format, forced to a four-digit year.
  QString ShortDate() const;
  QString ShortDate(const QLocale& locale) const;
  static QString ShortDateFormat(const QLocale& locale);
  // Parses a date typed in the locale's short format (a two-digit year means 2000 + it).
  // Returns the calendar day at 00:00:00, or nothing when the text is not a valid date.
  static std::optional<Date> ParseShortDate(const QString& text);
  static std::optional<Date> ParseShortDate(const QString& text, const QLocale& locale);

  // File-system time (Unix seconds, UTC) through the local time zone. A date made from an
  // instant converts back to exactly that instant while its fields are unchanged. After field
  // changes, a repeated wall-clock time keeps the remembered offset when that is still one of
  // its two, else takes the earlier instant; a local time inside a DST gap moves forward.
  static Date FromUnixTime(qint64 unixSeconds);
  qint64 ToUnixTime() const;

  static constexpr int MinYear = 1;
  static constexpr int MaxYear = 9999;

  // Earlier, equal or later as instants (the wall-clock time breaks a tie, as in a DST gap).
  friend bool operator==(const Date& a, const Date& b) { return Compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Date& a, const Date& b) { return Compare(a, b); }

private:
  struct Uninitialized {};
  explicit Date(Uninitialized) {}
  struct Fields;
  Fields fields() const;
  void setDate(qint64 y, qint64 mo, qint64 d);
  void setTime(qint64 h, qint64 mi, qint64 s);
  void baseDate(qint64& y, qint64& mo, qint64& d) const;
  void setSecs(qint64 secs);
  static std::strong_ordering Compare(const Date& a, const Date& b);

  qint64 mSecs = 0;         // wall-clock seconds since 1904-01-01 00:00:00
  // The UTC offset (seconds) of the instant the date was made from, kept through field changes.
  qint32 mOffset = 0;
  bool mHasOffset = false;
  // The instant the date stands for, once worked out (a date read from a file knows it at once).
  mutable qint64 mInstant = 0;
  mutable bool mInstantKnown = false;
  // A day set past its month's end (31 February on the way from 31 January to 15 February),
  // kept as typed until the next setter; the value itself is already carried into March.
  bool mPending = false;
  int mPendY = 0, mPendM = 0, mPendD = 0;
};
