#pragma once
// Capturing the real call stack at a throw point and turning it into the encoded frame names
// the stack unfolding reads ("Class.Member%result%parameter codes").
//
// The program's own exceptions take their stack in their constructor (through
// RuntimeException::SetStackCapture, installed here at load time). Any other exception is
// caught at the C++ runtime's throw entry: its raw return addresses are kept per thread for
// the last few throws and named only when a crash report asks for them.
#include <QString>
#include <QStringList>
#include <exception>

namespace CrashCapture {
// Installs the capture for RuntimeException (done automatically when this code is linked).
void Install();
// The current call stack as encoded frames, innermost first, without the capture's own frames
// and the constructors of the exception being made.
QStringList CaptureStack();
// One demangled C++ function name (as the demangler prints it) as an encoded frame name.
// Names that are not C++ functions come back without any "%" so the unfolding drops them.
QString EncodeFrame(const QString& demangled);
// The encoded stack recorded when the given exception was thrown, or empty when unknown.
QStringList StackOfThrown(const std::exception_ptr& error);
// The class name of an exception: the program's own name, else the demangled type name.
QString ClassNameOf(const std::exception_ptr& error);
}
