// Calendar picture texts: a picture is nothing or of a size the text allows, and a picture
// read from a text, written back as one and read again is the same picture and the same text.
#include "FuzzCheck.h"
#include "controls/iCalMiniCalendar.h"
#include <QImage>
#include <QStringList>

namespace {
QString PictureText(const QImage& pic) {
  QStringList pixels;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      const QRgb c = pic.pixel(x, y);
      pixels << QStringLiteral("%1%2%3")
                    .arg(qRed(c), 3, 10, QLatin1Char('0'))
                    .arg(qGreen(c), 3, 10, QLatin1Char('0'))
                    .arg(qBlue(c), 3, 10, QLatin1Char('0'));
    }
  return QStringLiteral("%1|%2|").arg(pic.width()).arg(pic.height()) + pixels.join(',');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QImage pic = iCalMiniCalendar::PictureFromText(FuzzText(data, size));
  if (pic.isNull()) return 0;
  FUZZ_CHECK(pic.width() >= 1 && pic.width() <= 4096 && pic.height() >= 1 && pic.height() <= 4096);
  if (pic.format() != QImage::Format_RGB32) return 0;  // a blank stand-in for a short text
  const QString once = PictureText(pic);
  const QImage again = iCalMiniCalendar::PictureFromText(once);
  FUZZ_CHECK(again == pic);
  FUZZ_CHECK(PictureText(again) == once);
  return 0;
}
