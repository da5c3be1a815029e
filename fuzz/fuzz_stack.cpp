// Call-stack unfolding: any frame names give at most one line each, the same every time, and
// a whole stack unfolds to the lines of its frames.
#include "FuzzCheck.h"
#include "reporting/StackCleaner.h"
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList frames = FuzzText(data, size).split(QLatin1Char('\n'));
  const QStringList lines = StackCleaner::CleanStack(frames);
  FUZZ_CHECK(lines.size() <= frames.size());
  QStringList oneByOne;
  for (const QString& frame : frames) {
    const QString line = StackCleaner::CleanMangledFunction(frame);
    FUZZ_CHECK(line == StackCleaner::CleanMangledFunction(frame));
    if (!line.isEmpty()) oneByOne << line;
  }
  FUZZ_CHECK(lines == oneByOne);
  return 0;
}
