#pragma once
// The clock seam: the program's notion of "now" and its microsecond clock. Tests replace
// them with a fake clock; nothing else in the program reads the system clock directly.
#include <QtGlobal>
#include <functional>

namespace Clock {
// Current local wall-clock time as seconds since 1904-01-01 00:00:00 local.
qint64 NowWallSeconds();
// Monotonic microseconds (the framework's Microseconds).
qint64 Microseconds();

// Test hooks; pass an empty function to restore the real clock.
void SetNowSource(std::function<qint64()> wallSeconds);
void SetMicrosecondsSource(std::function<qint64()> micros);
}
