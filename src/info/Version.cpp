#include "info/Version.h"
#include "BuildConfig.h"

namespace AboutModule {

VersionParts CurrentVersion() {
  return {DATOVANE_VERSION_MAJOR, DATOVANE_VERSION_MINOR, DATOVANE_VERSION_PATCH,
          DATOVANE_STAGE,         4,                      DATOVANE_BUILD_NUMBER};
}

qint64 VersionNumber(const VersionParts& v) {
  if (v.size() != 6) return 0;
  // The parts may come from a downloaded file: unsigned arithmetic wraps instead of overflowing,
  // and every realistic version packs exactly as with signed numbers.
  quint64 n = 0;
  // Each part takes three decimal places: 1,2,3,2,4,17 packs to 1002003002004017, so later
  // versions give larger numbers while every part stays below 1000.
  for (qint32 part : v) n = n * 1000u + quint64(qint64(part));
  return qint64(n);
}

QString VersionString(const VersionParts& v) {
  if (v.size() != 6) return QStringLiteral("Invalid Version");
  QString text = QString::number(v[0]) + u'.' + QString::number(v[1]) + u'.' + QString::number(v[2]);
  // Stage 3 and any other unlisted stage add no suffix: 1,2,3,3,0,17 reads "1.2.3 (Build 17)".
  switch (v[3]) {
    case 0: text += QStringLiteral(" Dev") + QString::number(v[4]); break;
    case 1: text += u'a' + QString::number(v[4]); break;
    case 2: text += u'b' + QString::number(v[4]); break;
    default: break;
  }
  return text + QStringLiteral(" (Build ") + QString::number(v[5]) + u')';
}

QString ShortVersionString() {
  QStringList parts;
  // Stage, pre-release number and build are joined too: 1,2,3,2,4,17 gives "1.2.3.2.4.17".
  for (qint32 part : CurrentVersion()) parts.append(QString::number(part));
  return parts.join(u'.');
}

QString CopyrightYears(int year) {
  if (year == 2009) return QStringLiteral("2009");
  if (year > 2009) return QStringLiteral("2009 - ") + QString::number(year);
  return QString::number(year);
}

QString NoticeString() {
  return QStringLiteral("Copyright \u00A9 ") + CopyrightYears(Date().Year()) +
         QStringLiteral(" Fennick Vasslow\nAll rights reserved.");
}

}  // namespace AboutModule

Date BuildDate() { return Date::FromUnixTime(qint64(DATOVANE_BUILD_EPOCH)); }
