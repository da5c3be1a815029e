// The settings-file reader: whatever the text, the values stay ones the window can show, and
// writing them, reading that back and writing again gives the same text.
#include "FuzzCheck.h"
#include "engine/SettingsText.h"
#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsValues v;
  SettingsText::Read(FuzzText(data, size), v);
  FUZZ_CHECK(int(v.dateMode) >= 0 && int(v.dateMode) <= 2);
  FUZZ_CHECK(int(v.timeMode) >= 0 && int(v.timeMode) <= 2);
  FUZZ_CHECK(v.d.Year() >= Date::MinYear && v.d.Year() <= Date::MaxYear);
  FUZZ_CHECK(QDate::isValid(v.d.Year(), v.d.Month(), v.d.Day()));
  FUZZ_CHECK(v.d.Hour() >= 0 && v.d.Hour() <= 23 && v.d.Minute() >= 0 && v.d.Minute() <= 59 &&
             v.d.Second() >= 0 && v.d.Second() <= 59);
  FUZZ_CHECK(v.dd.Hour() >= 0 && v.dd.Hour() <= 23);
  FUZZ_CHECK(v.ddSign == 1 || v.ddSign == -1);

  const QString once = SettingsText::Write(v);
  SettingsValues back;
  SettingsText::Read(once, back);
  FUZZ_CHECK(SettingsText::Write(back) == once);
  return 0;
}
