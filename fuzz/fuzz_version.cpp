// The version file: a body is six numbers or nothing; the numbers written back in the same
// form read as the same six, and comparing and showing them never fails.
#include "FuzzCheck.h"
#include "info/Version.h"
#include "reporting/UpdateCheck.h"
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<VersionParts> parts = AboutModule::ParseVersionFile(FuzzText(data, size));
  if (!parts) return 0;
  FUZZ_CHECK(parts->size() == 6);
  (void)AboutModule::VersionNumber(*parts);
  FUZZ_CHECK(!AboutModule::VersionString(*parts).isEmpty());
  QStringList fields;
  for (qint32 part : *parts) fields << QString::number(part);
  const std::optional<VersionParts> again = AboutModule::ParseVersionFile(fields.join('.'));
  FUZZ_CHECK(again && *again == *parts);
  return 0;
}
