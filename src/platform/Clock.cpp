#include "platform/Clock.h"
#include "platform/Date.h"

#include <chrono>
#include <ctime>

namespace {
std::function<qint64()>& nowSource() {
  static std::function<qint64()> f;
  return f;
}
std::function<qint64()>& microsSource() {
  static std::function<qint64()> f;
  return f;
}
}  // namespace

namespace Clock {

qint64 NowWallSeconds() {
  if (nowSource()) return nowSource()();
  return Date::FromUnixTime(qint64(std::time(nullptr))).TotalSecondsExact();
}

qint64 Microseconds() {
  if (microsSource()) return microsSource()();
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetNowSource(std::function<qint64()> wallSeconds) { nowSource() = std::move(wallSeconds); }
void SetMicrosecondsSource(std::function<qint64()> micros) { microsSource() = std::move(micros); }

}  // namespace Clock
