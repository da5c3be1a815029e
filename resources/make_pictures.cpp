// Draws the program's own pictures: SplashIcon.png (128 x 128), AboutIcon.png (64 x 64) and the
// "Built with Qt" badge MwCv.png (200 x 32). The PNGs are kept in resources/ beside this source;
// run it again after changing a drawing:
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures <resources folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

// A calendar page with a clock in front of it: changing dates and times is what the program does.
void drawAppIcon(QPainter& p, int size) {
  p.save();
  p.scale(size / 128.0, size / 128.0);
  p.setRenderHint(QPainter::Antialiasing);

  // Page with a soft shadow.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 50));
  p.drawRoundedRect(QRectF(14, 18, 96, 100), 12, 12);
  QLinearGradient page(0, 10, 0, 110);
  page.setColorAt(0, QColor(255, 255, 255));
  page.setColorAt(1, QColor(228, 232, 240));
  p.setBrush(page);
  p.setPen(QPen(QColor(120, 128, 140), 2));
  p.drawRoundedRect(QRectF(10, 14, 96, 100), 12, 12);

  // Red header band with binding rings.
  QPainterPath band;
  band.addRoundedRect(QRectF(10, 14, 96, 30), 12, 12);
  band.addRect(QRectF(10, 30, 96, 14));
  band.setFillRule(Qt::WindingFill);
  QLinearGradient red(0, 14, 0, 44);
  red.setColorAt(0, QColor(232, 76, 61));
  red.setColorAt(1, QColor(192, 46, 36));
  p.setPen(Qt::NoPen);
  p.setBrush(red);
  p.drawPath(band.simplified());
  p.setBrush(QColor(70, 70, 80));
  for (int x : {32, 58, 84}) p.drawRoundedRect(QRectF(x - 3, 6, 6, 18), 3, 3);

  // Day grid.
  p.setBrush(QColor(150, 160, 175));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 5; ++col) {
      if (row == 1 && col == 2) continue;
      p.drawRoundedRect(QRectF(20 + col * 16, 52 + row * 14, 10, 8), 2, 2);
    }
  p.setBrush(QColor(232, 76, 61));
  p.drawRoundedRect(QRectF(20 + 2 * 16 - 1, 52 + 14 - 1, 12, 10), 2, 2);

  // Clock.
  const QPointF c(92, 92);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawEllipse(c + QPointF(2, 3), 31, 31);
  QRadialGradient face(c - QPointF(8, 8), 40);
  face.setColorAt(0, QColor(255, 255, 255));
  face.setColorAt(1, QColor(214, 226, 240));
  p.setBrush(face);
  p.setPen(QPen(QColor(40, 96, 168), 5));
  p.drawEllipse(c, 29, 29);
  p.setPen(QPen(QColor(60, 70, 85), 2.5, Qt::SolidLine, Qt::RoundCap));
  for (int h = 0; h < 12; ++h) {
    const double a = h * M_PI / 6;
    const double r1 = h % 3 == 0 ? 18 : 21;
    p.drawLine(c + QPointF(std::sin(a) * r1, -std::cos(a) * r1), c + QPointF(std::sin(a) * 24, -std::cos(a) * 24));
  }
  p.setPen(QPen(QColor(30, 35, 45), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, c + QPointF(-9, -9));
  p.setPen(QPen(QColor(30, 35, 45), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, c + QPointF(0, -20));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(232, 76, 61));
  p.drawEllipse(c, 3.5, 3.5);
  p.restore();
}

QImage appIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  drawAppIcon(p, size);
  return img;
}

QImage builtWithQtBadge() {
  QImage img(200, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(QColor(33, 130, 52), 1));
  QLinearGradient green(0, 0, 0, 32);
  green.setColorAt(0, QColor(86, 214, 104));
  green.setColorAt(1, QColor(54, 178, 72));
  p.setBrush(green);
  p.drawRoundedRect(QRectF(0.5, 0.5, 199, 31), 7, 7);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(17);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 200, 32), Qt::AlignCenter, QStringLiteral("Built with Qt"));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  bool ok = appIcon(128).save(out.filePath(QStringLiteral("SplashIcon.png")));
  ok = appIcon(64).save(out.filePath(QStringLiteral("AboutIcon.png"))) && ok;
  ok = builtWithQtBadge().save(out.filePath(QStringLiteral("MwCv.png"))) && ok;
  if (!ok) std::fprintf(stderr, "could not write the pictures\n");
  return ok ? 0 : 1;
}
