#pragma once
// The local zone's autumn change of a year: the two instants that show the same wall-clock time
// in the repeated hour, found from the zone data itself so a test needs no table of zones.
#include <QtGlobal>
#include <ctime>

struct RepeatedHour {
  bool found = false;
  qint64 change = 0;   // the first instant with the later (smaller) offset
  qint64 shift = 0;    // how far the clocks go back, in seconds
  qint64 first = 0;    // half-way into the repeated time, first pass (earlier offset)
  qint64 second = 0;   // the same wall-clock time, second pass
  qint64 offsetBefore = 0, offsetAfter = 0;
};

inline qint64 LocalOffsetAt(qint64 t) {
  tzset();
  const time_t tt = time_t(t);
  struct tm tmv {};
  return localtime_r(&tt, &tmv) ? qint64(tmv.tm_gmtoff) : 0;
}

// Searches the second half of the year (UTC) for the hour in which the offset falls.
inline RepeatedHour FindRepeatedHour(int year = 2024) {
  RepeatedHour r;
  struct tm start {};
  start.tm_year = year - 1900;
  start.tm_mon = 6;
  start.tm_mday = 1;
  const qint64 from = qint64(timegm(&start));
  for (qint64 t = from; t < from + 184 * 86400; t += 3600) {
    if (LocalOffsetAt(t + 3600) >= LocalOffsetAt(t)) continue;
    qint64 lo = t, hi = t + 3600;  // offset(lo) is the old one, offset(hi) the new one
    while (hi - lo > 1) {
      const qint64 mid = lo + (hi - lo) / 2;
      (LocalOffsetAt(mid) == LocalOffsetAt(t) ? lo : hi) = mid;
    }
    r.found = true;
    r.change = hi;
    r.offsetBefore = LocalOffsetAt(lo);
    r.offsetAfter = LocalOffsetAt(hi);
    r.shift = r.offsetBefore - r.offsetAfter;
    r.first = hi - r.shift / 2;
    r.second = r.first + r.shift;
    break;
  }
  return r;
}
