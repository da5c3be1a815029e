/*
 * Turns the exception that reached the crash path into report text. The class name and stack come
 * from a RuntimeException's own stack when it has one, otherwise from the thrown object. The
 * report is a fixed header of date, type, OS, name, version and build date, then the cleaned
 * stack.
 */
#include "reporting/CrashReport.h"
#include "info/Version.h"
#include "platform/Exceptions.h"
#include "reporting/StackCapture.h"
#include "reporting/StackCleaner.h"
#include "reporting/SystemModule.h"

CrashDetails DescribeException(const std::exception_ptr& error) {
  CrashDetails details;
  details.className = CrashCapture::ClassNameOf(error);
  // A null exception pointer gives only the class name and an empty stack.
  if (!error) return details;
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    details.stack = e.Stack();
  } catch (...) {
  }
  if (details.stack.isEmpty()) details.stack = CrashCapture::StackOfThrown(error);
  return details;
}

QString BuildCrashReport(const Date& when, const CrashDetails& details) {
  const QString eol = QStringLiteral("\n");
  const QString os = SystemModule::SystemVersion();
  QString report;
  report += QStringLiteral("Date: ") + when.SQLDateTime() + eol;
  report += QStringLiteral("Exception Type: ") + details.className + eol;
  report += QStringLiteral("OS: ") + os + eol;
  report += QStringLiteral("App Name: Datovane") + eol;
  report += QStringLiteral("App Version: ") + AboutModule::VersionString(AboutModule::CurrentVersion()) + eol;
  report += QStringLiteral("App Build Date: ") + BuildDate().SQLDateTime() + eol;
  report += eol;
  report += QStringLiteral("Call Stack:") + eol;
  for (const QString& line : StackCleaner::CleanStack(details.stack)) report += line + eol;
  return report;
}
