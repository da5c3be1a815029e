#pragma once
// StackCleaner: turns the encoded frame names of an exception's call stack into readable
// signature lines for the crash report. Nothing here ever throws, whatever the frames hold.
#include <QString>
#include <QStringList>

class RuntimeException;

namespace StackCleaner {
// The unfolded lines of a whole stack, in stack order; dropped frames leave no line.
QStringList CleanStack(const QStringList& stack);
QStringList CleanStack(const RuntimeException& error);
// One frame name; the empty text when the frame is dropped.
QString CleanMangledFunction(const QString& frame);
// The type texts of one run of type codes.
QStringList ParseParams(const QString& codes);
}
