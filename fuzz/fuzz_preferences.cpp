// The preferences reader: whatever the text, every entry read writes out and reads back to
// the same keys and values, and writing again gives the same file text.
#include "FuzzCheck.h"
#include "prefs/Preferences.h"

namespace {
QStringList ValuesOf(Preferences& p) {
  QStringList values;
  for (const QString& key : p.Keys()) values << Preferences::ValueText(p.Get(key, QString()));
  return values;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Preferences p;
  const bool read = p.ReadText(FuzzText(data, size));
  FUZZ_CHECK(read || p.Count() == 0);
  const QStringList keys = p.Keys();
  const QStringList values = ValuesOf(p);
  FUZZ_CHECK(keys.size() == values.size());

  const QString once = Preferences::FileText(keys, values);
  Preferences back;
  FUZZ_CHECK(back.ReadText(once) == !keys.isEmpty());
  FUZZ_CHECK(back.Keys() == keys);
  FUZZ_CHECK(ValuesOf(back) == values);
  FUZZ_CHECK(Preferences::FileText(back.Keys(), ValuesOf(back)) == once);
  return 0;
}
