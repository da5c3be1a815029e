// The tag notation: runs are never empty, neighbours never share a style, tags only ever take
// text away, and a text without notation comes back unchanged in the base style.
#include "FuzzCheck.h"
#include "info/TagText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool entities = data[0] & 1;
  QString text = FuzzText(data + 1, size - 1);
  const TagTextStyle base{false, false, 12};
  const QList<TagTextRun> runs = ParseTagNotation(text, entities, base);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QString shown;
  for (qsizetype i = 0; i < runs.size(); ++i) {
    FUZZ_CHECK(!runs[i].text.isEmpty());
    if (i > 0) FUZZ_CHECK(!(runs[i].style == runs[i - 1].style));
    shown += runs[i].text;
  }
  FUZZ_CHECK(shown.size() <= text.size());
  if (!text.contains(QLatin1Char('<')) && !(entities && text.contains(QLatin1Char('&')))) {
    FUZZ_CHECK(shown == text);
    FUZZ_CHECK(runs.size() <= 1 && (runs.isEmpty() || runs[0].style == base));
  }
  // What is shown, with its markup characters taken out, is shown as it is.
  QString plain = shown;
  plain.remove(QLatin1Char('<'));
  plain.remove(QLatin1Char('&'));
  QString again;
  for (const TagTextRun& run : ParseTagNotation(plain, entities, base)) again += run.text;
  FUZZ_CHECK(again == plain);
  return 0;
}
