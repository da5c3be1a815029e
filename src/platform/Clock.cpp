/*
 * Clock gives the time of day and a microsecond counter, each taken from a settable source when
 * one is set and from the system otherwise. The two time-of-day sources, one counting total
 * seconds for Date::FromTotalSeconds and one counting Unix seconds, are exclusive: setting either
 * empties the other. Passing an empty function therefore returns Now to the system clock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace {
// Each source lives in a function-local static, so it exists before any caller first uses it,
// whatever order the program's statics start in.
std::function<qint64()>& nowSource() {
  static std::function<qint64()> f;
  return f;
}
std::function<qint64()>& nowUnixSource() {
  static std::function<qint64()> f;
  return f;
}
std::function<qint64()>& microsSource() {
  static std::function<qint64()> f;
  return f;
}
}  // namespace

namespace Clock {

Date Now() {
  if (nowSource()) return Date::FromTotalSeconds(nowSource()());
  if (nowUnixSource()) return Date::FromUnixTime(nowUnixSource()());
  return Date::FromUnixTime(qint64(std::time(nullptr)));
}

qint64 Microseconds() {
  if (microsSource()) return microsSource()();
  using namespace std::chrono;
  // The steady clock never runs backwards, so only the difference between two readings has
  // meaning, not the value itself.
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetNowSource(std::function<qint64()> wallSeconds) {
  nowSource() = std::move(wallSeconds);
  nowUnixSource() = {};
}
void SetNowUnixSource(std::function<qint64()> unixSeconds) {
  nowUnixSource() = std::move(unixSeconds);
  nowSource() = {};
}
void SetMicrosecondsSource(std::function<qint64()> micros) { microsSource() = std::move(micros); }

}  // namespace Clock
