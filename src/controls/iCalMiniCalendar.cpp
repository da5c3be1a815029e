/*
 * Draws one month as a calendar widget and turns mouse presses and wheel turns into month steps or
 * a day pick. Event_Open runs once, before the first paint or press: it loads the pictures from
 * their texts, takes the shown month from CurrentDate and chooses a font. Draw calls FillGrid and
 * Layout on every paint, so dategrid, headerbreak, daywidth and dayheight match the last drawn
 * month and size, and Event_MouseDown reads them to map a press to a day. StepMonth refreshes the
 * grid itself. The local Graphics class wraps QPainter with integer primitives that share one
 * current colour, font and size.
 */
#include "controls/iCalMiniCalendar.h"

#include "controls/NumberField.h"
#include "controls/iCalPictureTexts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

// Turns layout arithmetic into pixel coordinates by dropping the fraction, e.g. 25.99 becomes 25
// and -0.5 becomes 0.
int I(double v) { return NumberField::ToInt32(v); }

// The drawing primitives the calendar is laid out with, mapped pixel for pixel onto QPainter.
class Graphics {
public:
  // With both hints off, shapes and scaled pictures are drawn without blended edge pixels.
  Graphics(QPainter& p, int w, int h) : mP(p), mW(w), mH(h) {
    mP.setRenderHint(QPainter::Antialiasing, false);
    mP.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }
  int Width() const { return mW; }
  int Height() const { return mH; }

  // The one colour that every fill, line, polygon and text call uses; callers set it before each
  // primitive.
  QColor ForeColor;
  // The name System, compared without case, picks the application font; any other name builds a
  // QFont by family. Bold and pixel size are set again because the new font does not carry the
  // earlier settings.
  void SetTextFont(const QString& name) {
    if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
      mFont = QApplication::font();
    else
      mFont = QFont(name);
    mFont.setBold(mBold);
    mFont.setPixelSize(mSize);
  }
  void SetTextSize(int px) {
    mSize = px;
    mFont.setPixelSize(px);
  }
  int TextSize() const { return mSize; }
  void SetBold(bool b) {
    mBold = b;
    mFont.setBold(b);
  }

  void FillRect(int x, int y, int w, int h) {
    if (w > 0 && h > 0)
      mP.fillRect(QRect(x, y, w, h), ForeColor);
  }
  // The outline lies on the rectangle's outermost pixels.
  void DrawRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
      return;
    DrawLine(x, y, x + w - 1, y);
    DrawLine(x, y + h - 1, x + w - 1, y + h - 1);
    DrawLine(x, y, x, y + h - 1);
    DrawLine(x + w - 1, y, x + w - 1, y + h - 1);
  }
  // Both end points are drawn.
  void DrawLine(int x1, int y1, int x2, int y2) {
    // Horizontal and vertical lines are filled rectangles that span both end points, e.g.
    // (3,5)-(3,9) fills a 1x5 column, so no pen cap can add or lose a pixel.
    if (x1 == x2 || y1 == y2) {
      mP.fillRect(QRect(QPoint(qMin(x1, x2), qMin(y1, y2)), QPoint(qMax(x1, x2), qMax(y1, y2))),
                  ForeColor);
      return;
    }
    // Slanted lines use a square cap so that the end point is covered too.
    QPen pen(ForeColor, 1, Qt::SolidLine, Qt::SquareCap);
    mP.setPen(pen);
    mP.drawLine(x1, y1, x2, y2);
  }
  void FillPolygon(const QPolygon& corners) {
    mP.setPen(Qt::NoPen);
    mP.setBrush(ForeColor);
    mP.drawPolygon(corners);
    // The brush is cleared afterwards so that later painter calls do not inherit the fill.
    mP.setBrush(Qt::NoBrush);
  }
  void DrawPicture(const QImage& pic, int x, int y) {
    if (!pic.isNull())
      mP.drawImage(x, y, pic);
  }
  void DrawPicture(const QImage& pic, int dx, int dy, int dw, int dh) {
    if (!pic.isNull() && dw > 0 && dh > 0)
      mP.drawImage(QRect(dx, dy, dw, dh), pic, pic.rect());
  }
  void DrawString(const QString& text, int x, int baseline) {
    mP.setFont(mFont);
    mP.setPen(ForeColor);
    mP.drawText(QPoint(x, baseline), text);
  }
  double StringWidth(const QString& text) const { return QFontMetricsF(mFont).horizontalAdvance(text); }

  // Light copy one pixel lower, then the text in its colour.
  void Embossed(const QString& text, int x, int y, const QColor& c) {
    ForeColor = QColor(0xF6, 0xF6, 0xF6);
    DrawString(text, x, y + 1);
    ForeColor = c;
    DrawString(text, x, y);
  }

private:
  QPainter& mP;
  int mW, mH;
  QFont mFont = QApplication::font();
  int mSize = 13;
  bool mBold = false;
};

// Splits a 0xRRGGBB value into its red, green and blue bytes; 0x102030 gives 16, 32 and 48.
QColor Hex(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

iCalMiniCalendar::iCalMiniCalendar(QWidget* parent) : QWidget(parent) {
  // The calendar never takes the keyboard focus; it reacts only to mouse presses and wheel turns.
  setFocusPolicy(Qt::NoFocus);
}

// A picture text has three fields separated by '|': width, height, and a comma list of
// width*height entries, each holding red, green and blue as three-character numbers at offsets 0,
// 3 and 6. Entries fill the image row by row, so with width 4, entry 5 lands at column 1, row 1.
QImage iCalMiniCalendar::PictureFromText(const QString& text) {
  const QStringList fields = text.split(QLatin1Char('|'));
  // Any other field count gives a null QImage, which Graphics::DrawPicture skips.
  if (fields.size() != 3)
    return {};
  const int w = NumberField::ToInt32(NumberField::Val(fields.at(0)));
  const int h = NumberField::ToInt32(NumberField::Val(fields.at(1)));
  // The texts are small constants; anything else is not one of ours.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
    return {};
  const QStringList entries = fields.at(2).split(QLatin1Char(','));
  // A wrong entry count still gives a w x h image, fully transparent, so the picture's width and
  // height remain usable for the layout.
  if (entries.size() != qsizetype(w) * h) {
    QImage blank(w, h, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
  }
  QImage pic(w, h, QImage::Format_RGB32);
  // Each component is read with the program's number rule and then clamped, so a non-numeric part
  // reads as 0 and 300 becomes 255.
  auto component = [](const QString& entry, int from) {
    return qBound(0, NumberField::ToInt32(NumberField::Val(entry.mid(from, 3))), 255);
  };
  for (int i = 0; i < w * h; ++i) {
    const QString& e = entries.at(i);
    pic.setPixel(i % w, i / w, qRgb(component(e, 0), component(e, 3), component(e, 6)));
  }
  return pic;
}

// Called from Event_Open; every picture the drawing uses is loaded here.
void iCalMiniCalendar::loadpics() {
  headerbgpic = PictureFromText(QString::fromLatin1(iCalPictureTexts::headerbgpic));
  hilightpic = PictureFromText(QString::fromLatin1(iCalPictureTexts::hilightpic));
  shadowleft = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowleft));
  shadowright = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowright));
  shadowtop = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowtop));
  shadowbottom = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowbottom));
  shadowUL = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowUL));
  shadowUR = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowUR));
  shadowLL = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowLL));
  shadowLR = PictureFromText(QString::fromLatin1(iCalPictureTexts::shadowLR));
}

// Compares the name with each installed family, ignoring case. Because the method is virtual, a
// subclass can replace this check.
bool iCalMiniCalendar::FontAvailable(const QString& name) const {
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (f.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Both showEvent and every paintEvent call this, and the mOpened guard makes the body run only
// once.
void iCalMiniCalendar::Event_Open() {
  if (mOpened)
    return;
  mOpened = true;
  // Without an owner's date the calendar points at its own mOwnDate, so CurrentDate is set once
  // the calendar has opened.
  if (!CurrentDate)
    CurrentDate = &mOwnDate;
  loadpics();
  // The shown month starts at CurrentDate's month; later changes to that date do not move the
  // shown month.
  currentmonth = CurrentDate->Month();
  currentyear = CurrentDate->Year();
  // The leading comma leaves an empty entry at index 0, so months.at(1) is January.
  months = QStringLiteral(",January,February,March,April,May,June,July,August,September,"
                          "October,November,December")
               .split(QLatin1Char(','));
  // The font falls back from Helvetica Neue to Helvetica to the application font named System.
  if (FontAvailable(QStringLiteral("Helvetica Neue")))
    textfont = QStringLiteral("Helvetica Neue");
  else if (FontAvailable(QStringLiteral("Helvetica")))
    textfont = QStringLiteral("Helvetica");
  else
    textfont = QStringLiteral("System");
}

QString iCalMiniCalendar::MonthName(int month) const {
  // Months out of range give an empty name, and so does any month asked for before Event_Open has
  // filled months.
  if (month < 1 || month > 12 || month >= months.size())
    return {};
  return months.at(month);
}

int iCalMiniCalendar::DaysOfMonth(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    // Gregorian leap years: 2000 gives 29, 1900 gives 28, 2024 gives 29.
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    // Month 0 or 13 gives 0, so loops that run up to this count draw no days.
    default: return 0;
  }
}

// Direction 0 changes nothing but still refreshes the grid.
void iCalMiniCalendar::StepMonth(int direction) {
  if (direction > 0) {
    // December of Date::MaxYear and January of Date::MinYear are the ends; a step past them is
    // dropped.
    if (currentyear >= Date::MaxYear && currentmonth >= 12)
      return;
    if (++currentmonth > 12) {
      currentmonth = 1;
      ++currentyear;
    }
  } else if (direction < 0) {
    if (currentyear <= Date::MinYear && currentmonth <= 1)
      return;
    if (--currentmonth < 1) {
      currentmonth = 12;
      --currentyear;
    }
  }
  // A press may come before the repaint: the hit test must already see the new month.
  if (daywidth > 0)
    FillGrid(currentmonth, currentyear);
}

// The header takes the header picture's height plus one and grows by up to five pixels until the
// rest divides into six equal rows. Example: h 188 with a 40-pixel picture gives hb 41 and a rest
// of 147, remainder 3; three more pixels give hb 44 and rows of 24. The double modulo keeps the
// remainder non-negative when h is smaller than hb.
void iCalMiniCalendar::Layout(int w, int h) {
  int hb = headerbgpic.height() + 1;
  for (int i = 0; i < 5 && ((h - hb) % 6 + 6) % 6 != 0; ++i)
    ++hb;
  headerbreak = hb;
  dayheight = (h - hb) / 6.0;
  // Both sizes stay fractional; drawing and the hit test round positions only where they use them.
  daywidth = w / 7.0;
}

// Every cell is cleared first, so a month or year out of range leaves an empty grid and returns 1.
// Column 0 and row 0 are never written and stay 0.
int iCalMiniCalendar::FillGrid(int month, int year) {
  for (auto& column : dategrid)
    for (int& cell : column)
      cell = 0;
  if (month < 1 || month > 12 || year < Date::MinYear || year > Date::MaxYear)
    return 1;
  // The column of day 1 is its DayOfWeek value; with mondaystart it moves back by one, wrapping 1
  // to 7.
  const int first = Date::FromFields(year, month, 1).DayOfWeek();
  int start = first;
  if (mondaystart && --start < 1)
    start = 7;
  const int last = DaysOfMonth(month, year);
  for (int d = 1; d <= last; ++d) {
    // Cell indexes count from 0 at column 1, row 1. With start 4, day 10 has index 12, which is
    // column 6, row 2.
    const int index = start - 1 + d - 1;
    // Six rows hold 42 cells; the loop stops there.
    if (index >= 42)
      break;
    dategrid[index % 7 + 1][index / 7 + 1] = d;
  }
  return start;
}

void iCalMiniCalendar::Draw(int month, int year, QPainter& painter, int W, int H) {
  Graphics g(painter, W, H);
  const int start = FillGrid(month, year);
  g.SetTextFont(textfont);
  // first repeats the DayOfWeek lookup without the mondaystart shift and counts the previous
  // month's days shown before day 1. Months out of range give 1, so no such days are shown.
  const int first = (month >= 1 && month <= 12 && year >= Date::MinYear && year <= Date::MaxYear)
                        ? Date::FromFields(year, month, 1).DayOfWeek()
                        : 1;

  g.ForeColor = Hex(0xC6CAD2);
  g.FillRect(0, 0, W, H);

  Layout(W, H);
  const int hb = headerbreak;
  const double dw = daywidth, dh = dayheight;

  // The header picture is stretched over the full width and the header height that Layout chose.
  g.DrawPicture(headerbgpic, 0, 1, W, hb);

  g.SetTextSize(13);
  g.SetBold(true);
  const QString title = MonthName(month) + QLatin1Char(' ') + QString::number(year);
  // Centred by its measured width: a fixed per-letter guess pushes long months into the arrow.
  g.Embossed(title, I(W / 2.0 - g.StringWidth(title) / 2.0), 20, Hex(0x424242));

  g.SetTextSize(9);
  static const char* const labels[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int i = 0; i <= 6; ++i) {
    const QString label = QString::fromLatin1(labels[i]);
    // Each label is centred on the middle of its column: for W 182 the columns are 26 wide and the
    // first centre is at 13.
    const int c = I((W / 7.0) / 2 + i * (W / 7.0));
    const int w = I(g.StringWidth(label));
    g.Embossed(label, I(c - w / 2.0), hb - 5, Hex(0x424242));
  }

  g.SetTextSize(14);

  // For i from 1 to 6, this draws the vertical line pairs between the seven columns and the
  // horizontal line pairs at the top of each of the six rows. Each pair is a dark line with a
  // lighter line beside it.
  for (int i = 1; i <= 6; ++i) {
    g.ForeColor = Hex(0xA1ABBA);
    g.DrawLine(I(i * dw), hb + 1, I(i * dw), H - 1);
    g.ForeColor = Hex(0xD8D9DF);
    g.DrawLine(I(i * dw + 1), hb + 1, I(i * dw + 1), H - 1);
    g.ForeColor = Hex(0xA1ABBA);
    g.DrawLine(1, I(hb + (i - 1) * dh), W - 1, I(hb + (i - 1) * dh));
    g.ForeColor = Hex(0xD6D6DD);
    g.DrawLine(1, I(hb + (i - 1) * dh + 1), W - 1, I(hb + (i - 1) * dh + 1));
  }

  // The baseline of the first row's numbers is half a row down, plus half the text size, minus 2.
  const int y1 = I(hb + dh / 2 + g.TextSize() / 2.0 - 2);
  auto numberX = [&](const QString& text, int col) {
    const int w = I(g.StringWidth(text));
    // Centres a text in column col: with dw 26 and a number 14 pixels wide, column 2 gives 52 - 13
    // - 7 = 32.
    return I(dw * col - dw / 2 - w / 2.0);
  };
  // The grey cell in column 1 starts one pixel further left and is one pixel wider than in the
  // other columns, which start two pixels right of their divider.
  auto greyCell = [&](int col, int top) {
    if (col == 1)
      g.FillRect(I((col - 1) * dw + 1), top, I(dw - 1), I(dh - 2));
    else
      g.FillRect(I((col - 1) * dw + 2), top, I(dw - 2), I(dh - 2));
  };

  // The cells before day 1 show the last days of the previous month, which for January is December
  // of the year before. Example: first 4 after a 31-day month shows 29, 30 and 31 in columns 1 to
  // 3.
  if (first > 1) {
    const int p = month == 1 ? DaysOfMonth(12, year - 1) : DaysOfMonth(month - 1, year);
    for (int j = 1; j <= first - 1; ++j) {
      g.ForeColor = Hex(0xD9DDE4);
      greyCell(j, hb + 2);
      const QString n = QString::number(p - (first - j) + 1);
      g.Embossed(n, numberX(n, j), y1, Hex(0xB3B3B3));
    }
  }

  // index starts at day 1's cell and keeps its value after the loop, so the trailing loop below
  // continues from the cell after the last day.
  const int last = DaysOfMonth(month, year);
  int index = start - 1;
  for (int d = 1; d <= last && index < 42; ++d, ++index) {
    const int col = index % 7 + 1, row = index / 7 + 1;
    const int y = I(y1 + (row - 1) * dh);
    const int x = I((col - 1) * dw + 1);
    const int t = I(hb + (row - 1) * dh);
    // sunken marks the day that matches CurrentDate and selected the day that matches
    // SelectedDate; one cell can be both.
    const bool sunken = CurrentDate && d == CurrentDate->Day() && month == CurrentDate->Month() &&
                        year == CurrentDate->Year();
    const bool selected = SelectedDate && d == SelectedDate->Day() &&
                          month == SelectedDate->Month() && year == SelectedDate->Year();
    // The sunken cell is a filled square framed by the four corner pictures, with the four edge
    // pictures stretched between them.
    if (sunken) {
      g.ForeColor = Hex(0x597299);
      g.FillRect(x - 1, t, I(dw + 1), I(dh + 1));
      g.DrawPicture(shadowUL, x - 1, t);
      g.DrawPicture(shadowUR, I(x + dw - shadowUR.width()), t);
      g.DrawPicture(shadowLL, x - 1, I(t + dh - shadowLL.height()));
      g.DrawPicture(shadowLR, I(x + dw - shadowLR.width()), I(t + dh - shadowLR.height()));
      g.DrawPicture(shadowleft, x - 1, t + shadowUL.height(), shadowleft.width(),
                    I(dh - shadowUL.height() - shadowLL.height()));
      g.DrawPicture(shadowtop, x - 1 + shadowUL.width(), t,
                    I(dw - shadowUL.width() - shadowUR.width() + 1), shadowtop.height());
      g.DrawPicture(shadowright, I(x + dw - shadowright.width()), t + shadowUR.height(),
                    shadowright.width(), I(dh - shadowUR.height() - shadowLR.height()));
      g.DrawPicture(shadowbottom, x - 1 + shadowLL.width(), I(t + dh - shadowLL.height()),
                    I(dw - shadowLL.width() - shadowLR.width() + 1), shadowbottom.height());
    }
    if (selected) {
      // a and e are the x positions of the cell's left and right dividers, and u is its bottom
      // edge; the four lines outline the highlight.
      const int a = I((col - 1) * dw), e = I((col - 1) * dw + dw);
      const int u = I(hb + (row - 1) * dh + dh);
      g.DrawPicture(hilightpic, x, t, I(dw), I(dh + 1));
      g.ForeColor = Hex(0x596994);
      g.DrawLine(a, t, e, t);
      g.ForeColor = Hex(0x566590);
      g.DrawLine(a, t, a, u);
      g.ForeColor = Hex(0x687496);
      g.DrawLine(e, t, e, u);
      g.ForeColor = Hex(0x546592);
      g.DrawLine(a, u, e, u);
    }
    const QString n = QString::number(d);
    // Marked days draw the number in white over a dark copy one pixel lower, in place of the light
    // emboss.
    if (sunken || selected) {
      g.ForeColor = Hex(0x424242);
      g.DrawString(n, numberX(n, col), y + 1);
      g.ForeColor = Hex(0xFFFFFF);
      g.DrawString(n, numberX(n, col), y);
    } else {
      g.Embossed(n, numberX(n, col), y, Hex(0x4E4E4E));
    }
  }

  // The remaining cells up to 42 show the next month's days, numbered from 1.
  for (int k = 1; index < 42; ++k, ++index) {
    const int col = index % 7 + 1, row = index / 7 + 1;
    g.ForeColor = Hex(0xD0D4DB);
    greyCell(col, I(hb + 2 + (row - 1) * dh));
    const QString n = QString::number(k);
    g.Embossed(n, numberX(n, col), I(y1 + (row - 1) * dh), Hex(0xB3B3B3));
  }

  {
    // The left arrow is centred on the first column's middle, the same point the hit test uses;
    // the light copy one pixel lower gives the emboss.
    const int c = I((W / 7.0) / 2);
    g.ForeColor = Hex(0xF6F6F6);
    g.FillPolygon(QPolygon({QPoint(c - 5, 15), QPoint(c + 5, 10), QPoint(c + 5, 20)}));
    g.ForeColor = Hex(0x4E4E4E);
    g.FillPolygon(QPolygon({QPoint(c - 5, 14), QPoint(c + 5, 9), QPoint(c + 5, 19)}));
  }
  {
    const int c = I((W / 7.0) / 2 + 6 * (W / 7.0));
    g.ForeColor = Hex(0xF6F6F6);
    g.FillPolygon(QPolygon({QPoint(c + 5, 15), QPoint(c - 5, 10), QPoint(c - 5, 20)}));
    g.ForeColor = Hex(0x4E4E4E);
    g.FillPolygon(QPolygon({QPoint(c + 5, 14), QPoint(c - 5, 9), QPoint(c - 5, 19)}));
  }

  g.ForeColor = Hex(0xABABAB);
  // The frame is drawn last, so it covers the outermost pixels of everything inside.
  g.DrawRect(0, 0, W, H);
}

bool iCalMiniCalendar::Event_MouseDown(int x, int y) {
  // A press does nothing before Event_Open has run or while no month is set; every path returns
  // true.
  if (!mOpened || currentmonth < 1)
    return true;
  if (daywidth <= 0 || dayheight <= 0) {
    // Pressed before the first paint: lay out now, or ignore the press while there is no size.
    if (width() <= 0 || height() <= 0)
      return true;
    Layout(width(), height());
    FillGrid(currentmonth, currentyear);
    if (daywidth <= 0 || dayheight <= 0)
      return true;
  }
  // A press below the header maps to a cell by rounding up: with daywidth 26, x 27 gives column 2,
  // while x 0 gives column 0, which is always empty.
  if (y > headerbreak + 1) {
    const int column = qBound(0, int(std::ceil(x / daywidth)), 7);
    const int row = qBound(1, int(std::ceil((y - headerbreak) / dayheight)), 6);
    const int day = dategrid[column][row];
    if (day != 0) {
      // The first pick creates SelectedDate; SetYMD then sets it to the shown month and the cell's
      // day.
      if (!SelectedDate)
        SelectedDate = Date();
      SelectedDate->SetYMD(currentyear, currentmonth, day);
      update();
      emit DateSelected();
      return true;
    }
  }
  // A press on no day is tested against the two arrows, within 5 pixels of each arrow's centre
  // across and between y 10 and 20. Any other press only repaints.
  const double w = width() / 7.0;
  if (w / 2 - 5 <= x && x <= w / 2 + 5 && 10 <= y && y <= 20)
    StepMonth(-1);
  else if (w / 2 + 6 * w - 5 <= x && x <= w / 2 + 6 * w + 5 && 10 <= y && y <= 20)
    StepMonth(+1);
  update();
  return true;
}

// A negative deltaY steps forward, a positive one steps back, and zero does nothing; the method
// always returns false.
bool iCalMiniCalendar::Event_MouseWheel(int, int, int, int deltaY) {
  if (deltaY < 0)
    StepMonth(+1);
  else if (deltaY > 0)
    StepMonth(-1);
  update();
  return false;
}

void iCalMiniCalendar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Event_Open();
}

void iCalMiniCalendar::paintEvent(QPaintEvent*) {
  // Event_Open runs first, so a paint that comes before any show still has pictures and a month.
  Event_Open();
  QPainter p(this);
  Draw(currentmonth, currentyear, p, width(), height());
}

void iCalMiniCalendar::mousePressEvent(QMouseEvent* e) {
  // Only the left button picks a day or steps the month; other buttons are ignored and go on to
  // the parent.
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const QPoint p = e->position().toPoint();
  Event_MouseDown(p.x(), p.y());
  e->accept();
}

void iCalMiniCalendar::wheelEvent(QWheelEvent* e) {
  // Qt reports a turn towards the user as negative: that shows the next month. Fine-grained
  // wheels and touchpads add up to one notch (120) per month.
  const int dy = e->angleDelta().y();
  // A zero delta, or a turn against the stored direction, drops what was stored. Example: 40, 40,
  // 40 steps once at 120; 40 then -40 resets and keeps -40.
  if (dy == 0 || (mWheelRest != 0 && (dy > 0) != (mWheelRest > 0)))
    mWheelRest = 0;
  mWheelRest += dy;
  if (std::abs(mWheelRest) >= 120 || dy == 0) {
    const QPoint p = e->position().toPoint();
    Event_MouseWheel(p.x(), p.y(), e->angleDelta().x(), mWheelRest);
    mWheelRest = 0;
  }
  // The event is always ignored, so it also reaches the parent.
  e->ignore();
}
