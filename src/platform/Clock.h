#pragma once
// The clock seam: the program's notion of "now" and its microsecond clock. Tests replace
// them with a fake clock; nothing else in the program reads the system clock directly.
#include "platform/Date.h"
#include <QtGlobal>
#include <functional>

namespace Clock {
// The current moment as a Date (what a new Date holds): made from the instant, so it
// remembers its UTC offset.
Date Now();
// Monotonic microseconds (the framework's Microseconds).
qint64 Microseconds();

// Test hooks; pass an empty function to restore the real clock. "Now" is given either as a
// wall-clock reading or as an instant (Unix seconds), which alone can name the second pass
// of a repeated hour; setting one clears the other.
void SetNowSource(std::function<qint64()> wallSeconds);
void SetNowUnixSource(std::function<qint64()> unixSeconds);
void SetMicrosecondsSource(std::function<qint64()> micros);
}
