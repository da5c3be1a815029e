#include "platform/Date.h"
#include "platform/Clock.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr qint64 kDay = 86400;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, any day count from 1).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
  y -= m <= 2;
  const qint64 era = floorDiv(y, 400);
  const qint64 yoe = y - era * 400;
  const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Ymd { qint64 y; int m; int d; };

Ymd civilFromDays(qint64 z) {
  z += 719468;
  const qint64 era = floorDiv(z, 146097);
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

bool isLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(qint64 y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && isLeap(y)) ? 29 : kDays[m - 1];
}

const qint64 kEpochDays = daysFromCivil(1904, 1, 1);  // 1904-01-01 counted from 1970-01-01

// Wall-clock seconds since 1904 of possibly overflowing fields; every input of int range fits
// comfortably in 64 bits (years reach about 2.3e9, seconds about 7e16).
qint64 wallSeconds(qint64 y, qint64 mo, qint64 d, qint64 h, qint64 mi, qint64 s) {
  const qint64 months = y * 12 + (mo - 1);
  const qint64 yy = floorDiv(months, 12);
  const qint64 mm = floorMod(months, 12) + 1;
  const qint64 days = daysFromCivil(yy, mm, 1) + (d - 1) - kEpochDays;
  return days * kDay + h * 3600 + mi * 60 + s;
}

const qint64 kMinSecs = wallSeconds(Date::MinYear, 1, 1, 0, 0, 0);
const qint64 kMaxSecs = wallSeconds(Date::MaxYear, 12, 31, 23, 59, 59);

qint64 clampSecs(qint64 s) { return s < kMinSecs ? kMinSecs : (s > kMaxSecs ? kMaxSecs : s); }

// Wall-clock seconds since 1970 of the same fields (what the fields would mean in UTC).
constexpr qint64 kUnixEpochWall = 2082844800;  // 1904-01-01 to 1970-01-01

void ensureTz() {
  static const bool done = (tzset(), true);
  (void)done;
}

// What the local zone makes of a Unix time: its offset from UTC and how far the wall-clock
// time (seconds since 1970 as if the fields were UTC) lies from the Unix time. The two differ
// only in a zone that counts leap seconds.
struct LocalShift {
  qint64 offset = 0;
  qint64 wall = 0;
};

bool localShiftUncached(qint64 t, LocalShift* out) {
  const time_t tt = time_t(t);
  struct tm tmv {};
  if (!localtime_r(&tt, &tmv)) return false;
  out->offset = tmv.tm_gmtoff;
  out->wall = wallSeconds(qint64(tmv.tm_year) + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour,
                          tmv.tm_min, tmv.tm_sec) - kUnixEpochWall - t;
  return true;
}

// localtime_r takes a lock and walks the zone's rules on every call, and a run over many files
// asks about the same few hours again and again. An hour whose first and last second show the
// same shift as the moment asked about keeps it throughout (zones change their offset months
// apart), so it is remembered for the whole hour.
bool localShift(qint64 t, LocalShift* out) {
  struct Hour {
    qint64 hour = std::numeric_limits<qint64>::min();
    LocalShift shift;
  };
  thread_local Hour cache[64];
  constexpr qint64 kHour = 3600;
  const qint64 hour = floorDiv(t, kHour);
  Hour& known = cache[size_t(floorMod(hour, 64))];
  if (known.hour == hour) {
    *out = known.shift;
    return true;
  }
  if (!localShiftUncached(t, out)) return false;
  LocalShift first, last;
  if (localShiftUncached(hour * kHour, &first) &&
      localShiftUncached(hour * kHour + kHour - 1, &last) && first.offset == out->offset &&
      last.offset == out->offset && first.wall == out->wall && last.wall == out->wall) {
    known.hour = hour;
    known.shift = *out;
  }
  return true;
}

// The local zone's offset from UTC at a Unix time, in seconds.
qint64 gmtOffsetAt(qint64 t) {
  LocalShift shift;
  return localShift(t, &shift) ? shift.offset : 0;
}

}  // namespace

struct Date::Fields { qint64 y; int mo, d, h, mi, s; };

Date::Fields Date::fields() const {
  const qint64 days = floorDiv(mSecs, kDay) + kEpochDays;
  const qint64 sod = floorMod(mSecs, kDay);
  const Ymd c = civilFromDays(days);
  return {c.y, c.m, c.d, int(sod / 3600), int(sod / 60 % 60), int(sod % 60)};
}

Date::Date() { *this = Clock::Now(); }

void Date::setSecs(qint64 secs) {
  mSecs = clampSecs(secs);
  mInstantKnown = false;
}

Date Date::FromFields(int year, int month, int day, int hour, int minute, int second) {
  Date d = FromTotalSeconds(0);
  d.SetYMD(year, month, day);
  d.SetHMS(hour, minute, second);
  return d;
}

Date Date::FromTotalSeconds(qint64 secs) {
  Date d(Uninitialized{});
  d.setSecs(secs);
  return d;
}

int Date::Year() const { return int(fields().y); }
int Date::Month() const { return fields().mo; }
int Date::Day() const { return fields().d; }
int Date::Hour() const { return int(floorMod(mSecs, kDay) / 3600); }
int Date::Minute() const { return int(floorMod(mSecs, kDay) / 60 % 60); }
int Date::Second() const { return int(floorMod(mSecs, kDay) % 60); }

int Date::DayOfWeek() const {
  const qint64 days = floorDiv(mSecs, kDay) + kEpochDays;  // 1970-01-01 was a Thursday
  return int(floorMod(days + 4, 7)) + 1;
}

// Sets the date part from possibly overflowing fields. A day past the month's end that is still a
// plausible day number (29..31) is remembered as typed, so that setting year, month and day one
// after another lands on exactly the day asked for, whatever the order and the starting date.
void Date::setDate(qint64 y, qint64 mo, qint64 d) {
  const qint64 sod = floorMod(mSecs, kDay);
  setSecs(wallSeconds(y, mo, d, 0, 0, 0) + sod);
  mPending = (y >= MinYear && y <= MaxYear && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 &&
              d > daysInMonth(y, int(mo)));
  if (mPending) { mPendY = int(y); mPendM = int(mo); mPendD = int(d); }
}

void Date::baseDate(qint64& y, qint64& mo, qint64& d) const {
  if (mPending) { y = mPendY; mo = mPendM; d = mPendD; return; }
  const Fields f = fields();
  y = f.y; mo = f.mo; d = f.d;
}

void Date::setTime(qint64 h, qint64 mi, qint64 s) {
  qint64 y, mo, d;
  baseDate(y, mo, d);
  mPending = false;
  setSecs(wallSeconds(y, mo, d, h, mi, s));
}

void Date::SetYear(int v) { qint64 y, mo, d; baseDate(y, mo, d); setDate(v, mo, d); }
void Date::SetMonth(int v) { qint64 y, mo, d; baseDate(y, mo, d); setDate(y, v, d); }
void Date::SetDay(int v) { qint64 y, mo, d; baseDate(y, mo, d); setDate(y, mo, v); }
void Date::SetYMD(int year, int month, int day) { setDate(year, month, day); }

void Date::SetHour(int v) { setTime(v, Minute(), Second()); }
void Date::SetMinute(int v) { setTime(Hour(), v, Second()); }
void Date::SetSecond(int v) { setTime(Hour(), Minute(), v); }
void Date::SetHMS(int hour, int minute, int second) { setTime(hour, minute, second); }

double Date::TotalSeconds() const { return double(mSecs); }

void Date::SetTotalSeconds(double secs) {
  qint64 v;
  if (std::isnan(secs)) v = 0;
  else if (secs <= double(kMinSecs)) v = kMinSecs;
  else if (secs >= double(kMaxSecs)) v = kMaxSecs;
  else v = qint64(std::floor(secs));
  SetTotalSecondsExact(v);
}

qint64 Date::TotalSecondsExact() const { return mSecs; }

void Date::SetTotalSecondsExact(qint64 secs) {
  setSecs(secs);
  mPending = false;
}

double Date::GMTOffset() const {
  if (mHasOffset) return mOffset / 3600.0;
  return double(mSecs - kUnixEpochWall - ToUnixTime()) / 3600.0;
}

void Date::SetGMTOffset(double hours) {
  mInstantKnown = false;
  mHasOffset = !std::isnan(hours);
  if (!mHasOffset) return;
  // No zone is more than a day away from UTC; anything further is no offset in force anywhere.
  const double secs = std::clamp(hours * 3600.0, -double(kDay), double(kDay));
  mOffset = qint32(std::llround(secs));
}

std::strong_ordering Date::Compare(const Date& a, const Date& b) {
  // Offsets within one zone differ by far less than three days, so further apart the wall-clock
  // order is the order of the instants and no time-zone look-up is needed.
  constexpr qint64 kSlack = 3 * kDay;
  const qint64 dw = a.mSecs - b.mSecs;
  if (dw > kSlack || dw < -kSlack) return a.mSecs <=> b.mSecs;
  if (const auto c = a.ToUnixTime() <=> b.ToUnixTime(); c != 0) return c;
  return a.mSecs <=> b.mSecs;
}

QString Date::SQLDateTime() const {
  const Fields f = fields();
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", int(f.y), f.mo, f.d, f.h, f.mi, f.s);
}

QString Date::SQLDate() const {
  const Fields f = fields();
  return QString::asprintf("%04d-%02d-%02d", int(f.y), f.mo, f.d);
}

QString Date::ShortDateFormat(const QLocale& locale) {
  // Every year field becomes four digits: a two-digit year read back later would move the date
  // by a century.
  const QString fmt = locale.dateFormat(QLocale::ShortFormat);
  QString out;
  bool quoted = false;
  for (int i = 0; i < fmt.size();) {
    const QChar c = fmt[i];
    if (c == u'\'') { quoted = !quoted; out += c; ++i; continue; }
    if (!quoted && c == u'y') {
      while (i < fmt.size() && fmt[i] == u'y') ++i;
      out += QStringLiteral("yyyy");
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

QString Date::ShortDate() const { return ShortDate(QLocale()); }

QString Date::ShortDate(const QLocale& locale) const {
  const Fields f = fields();
  return locale.toString(QDate(int(f.y), f.mo, f.d), ShortDateFormat(locale));
}

namespace {
bool HasDirectionMarks(const QString& format) {
  for (const QChar c : format) {
    const char16_t u = c.unicode();
    if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
        (u >= 0x2066 && u <= 0x2069))
      return true;
  }
  return false;
}
}  // namespace

std::optional<Date> Date::ParseShortDate(const QString& text) { return ParseShortDate(text, QLocale()); }

std::optional<Date> Date::ParseShortDate(const QString& text, const QLocale& locale) {
  const QString fmt = ShortDateFormat(locale);
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 64) return std::nullopt;

  auto make = [](qint64 y, qint64 m, qint64 d) -> std::optional<Date> {
    if (y < MinYear || y > MaxYear || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, int(m)))
      return std::nullopt;
    return FromFields(int(y), int(m), int(d));
  };

  if (fmt.contains(QStringLiteral("MMM"))) {
    // A format with month names: let the locale read it.
    QDate qd = locale.toDate(t, fmt);
    if (!qd.isValid()) {
      qd = locale.toDate(t, QString(fmt).replace(QStringLiteral("yyyy"), QStringLiteral("yy")));
      if (qd.isValid()) qd = QDate(2000 + qd.year() % 100, qd.month(), qd.day());
    }
    if (!qd.isValid()) return std::nullopt;
    return make(qd.year(), qd.month(), qd.day());
  }

  // Numeric formats: three digit groups in the order of the locale's format, in the locale's own
  // digits or in ASCII ones, separated by punctuation, blanks or the format's own literal text
  // (Bulgarian ends with "г."); any other letter refuses the text. The field shows what
  // ShortDate wrote, so everything it writes must read back.
  QList<QChar> order;
  QList<char32_t> literal;
  bool quoted = false;
  for (char32_t c : fmt.toUcs4()) {
    if (c == u'\'') { quoted = !quoted; continue; }
    if (!quoted && (c == u'd' || c == u'M' || c == u'y')) {
      if (!order.contains(QChar(c))) order.append(QChar(c));
    } else if (!literal.contains(c)) {
      literal.append(c);
    }
  }
  if (order.size() != 3) order = {u'M', u'd', u'y'};
  const QChar first = fmt.isEmpty() ? QChar() : fmt[0];
  const bool startsWithField = first == u'd' || first == u'M' || first == u'y';

  QList<QString> groups;
  QString cur;
  for (char32_t c : t.toUcs4()) {
    if (QChar::isDigit(c)) {   // any script's decimal digit, Devanagari or Adlam alike
      cur += QChar(u'0' + QChar::digitValue(c));
      continue;
    }
    if (QChar::isLetterOrNumber(c) && !literal.contains(c)) return std::nullopt;
    if (cur.isEmpty()) {
      if (groups.isEmpty() && startsWithField) return std::nullopt;  // text before the date
      continue;                                   // runs of separators count as one
    }
    groups.append(cur);
    cur.clear();
  }
  if (!cur.isEmpty()) groups.append(cur);
  if (groups.size() != 3) return std::nullopt;

  auto read = [&](const QList<QChar>& in) -> std::optional<Date> {
    qint64 y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
      const QString& g = groups[i];
      if (g.size() > 4) return std::nullopt;
      const qint64 n = g.toLongLong();
      if (in[i] == u'y') {
        y = g.size() <= 2 ? 2000 + n : n;
      } else {
        if (g.size() > 2) return std::nullopt;
        (in[i] == u'M' ? m : d) = n;
      }
    }
    return make(y, m, d);
  };
  if (const auto date = read(order)) return date;
  // Where the format carries direction marks (Arabic ones do), the field shows its groups in
  // reverse: the day first in the text reads last. A date typed as the field reads, left to
  // right, is taken too, but only with a year of three or four digits first: anything else
  // that fails the format's order is a typo, never another date.
  if (groups[0].size() < 3 || !HasDirectionMarks(fmt)) return std::nullopt;
  return read({order[2], order[1], order[0]});
}

Date Date::FromUnixTime(qint64 unixSeconds) {
  ensureTz();
  LocalShift shift;
  if (!localShift(unixSeconds, &shift)) {
    // Far outside what the zone data covers: saturate through UTC.
    const qint64 lim = std::numeric_limits<qint64>::max() / 2;
    const qint64 u = unixSeconds > lim ? lim : (unixSeconds < -lim ? -lim : unixSeconds);
    return FromTotalSeconds(u + kUnixEpochWall);
  }
  const qint64 wall = unixSeconds + shift.wall + kUnixEpochWall;
  Date d = FromTotalSeconds(wall);
  d.mHasOffset = true;
  d.mOffset = qint32(shift.offset);
  // A moment beyond the supported years was saturated and is another instant now.
  if (d.mSecs == wall) {
    d.mInstant = unixSeconds;
    d.mInstantKnown = true;
  }
  return d;
}

qint64 Date::ToUnixTime() const {
  if (mInstantKnown) return mInstant;
  ensureTz();
  const qint64 wall = mSecs - kUnixEpochWall;  // the fields read as if they were UTC
  mInstantKnown = true;
  // The remembered offset wins while it is still in force at this wall-clock time: a date read
  // in the second pass of a repeated hour is written back as that same instant.
  if (mHasOffset && gmtOffsetAt(wall - mOffset) == mOffset) return mInstant = wall - mOffset;
  // The offset in force is one of those near the moment; a valid candidate maps back onto the
  // same wall-clock time. Of two (a repeated hour) the earlier one wins; of none (a skipped
  // hour) the offset before the change is used, which moves the time forward past the gap.
  const qint64 before = gmtOffsetAt(wall - kDay);
  const qint64 offsets[] = {before, gmtOffsetAt(wall + kDay), gmtOffsetAt(wall),
                            gmtOffsetAt(wall - gmtOffsetAt(wall))};
  bool found = false;
  qint64 best = 0;
  for (qint64 off : offsets) {
    const qint64 c = wall - off;
    if (c + gmtOffsetAt(c) == wall && (!found || c < best)) {
      best = c;
      found = true;
    }
  }
  return mInstant = found ? best : wall - before;
}
