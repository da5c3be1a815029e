#include "platform/Exceptions.h"

#include <atomic>

namespace {
std::atomic<RuntimeException::StackCapture> gCapture{nullptr};
}

RuntimeException::RuntimeException(QString message)
    : mMessage(std::move(message)), mWhat(mMessage.toUtf8()) {
  // The stack is taken here, at the throw point, so no throw site needs a macro.
  if (StackCapture capture = gCapture.load()) mStack = capture();
}

void RuntimeException::SetStackCapture(StackCapture capture) { gCapture.store(capture); }
