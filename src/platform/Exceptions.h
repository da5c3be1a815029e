#pragma once
// The program's runtime exceptions. Each one records its class name and the call stack at the
// throw point (captured in the constructor, so no macro is needed where it is thrown); the
// unhandled-exception path turns them into the crash report.
#include <QString>
#include <QStringList>
#include <exception>

class RuntimeException : public std::exception {
public:
  explicit RuntimeException(QString message = {});
  virtual QString ClassName() const { return "RuntimeException"; }
  QString Message() const { return mMessage; }
  // Encoded frame names, innermost first, as the stack unfolding reads them.
  QStringList Stack() const { return mStack; }
  const char* what() const noexcept override { return mWhat.constData(); }

  // Installed by the crash reporting: captures the current call stack as encoded frames.
  using StackCapture = QStringList (*)();
  static void SetStackCapture(StackCapture capture);

protected:
  QString mMessage;
  QStringList mStack;
  QByteArray mWhat;
};

#define DV_DECLARE_EXCEPTION(Name)                                   \
  class Name : public RuntimeException {                            \
  public:                                                           \
    using RuntimeException::RuntimeException;                       \
    QString ClassName() const override { return #Name; }            \
  };

DV_DECLARE_EXCEPTION(NilObjectException)
DV_DECLARE_EXCEPTION(OutOfBoundsException)
DV_DECLARE_EXCEPTION(TypeMismatchException)
DV_DECLARE_EXCEPTION(UnsupportedFormatException)
