#pragma once
// The crash report text: eight fixed lines, then one line per unfolded call-stack frame.
#include "platform/Date.h"
#include <QString>
#include <QStringList>
#include <exception>

struct CrashDetails {
  QString className;   // "NilObjectException", or the demangled type of any other exception
  QStringList stack;   // encoded frames, innermost first
};

// Class name and stack of the exception that reached the crash path.
CrashDetails DescribeException(const std::exception_ptr& error);

// The whole report; every line, the last one included, ends with a line feed.
QString BuildCrashReport(const Date& when, const CrashDetails& details);
