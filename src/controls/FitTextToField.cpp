/*
 * Keeps a line edit's whole text within its width by first narrowing the letters and then
 * shrinking the font size, while the field keeps its size. Text changes, resizes, style changes
 * and fonts set from outside each trigger Fit. Fit always starts again from mFont, the last font
 * given from outside, so a text that later fits gets the field's own font back. The mSetting flag
 * separates the FontChange raised by Fit's own setFont from one raised by other code.
 */
#include "controls/FitTextToField.h"
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

FitTextToField::FitTextToField(QLineEdit* field)
    : QObject(field), mField(field), mFont(field->font()) {
  connect(field, &QLineEdit::textChanged, this, &FitTextToField::Fit);
  field->installEventFilter(this);
  Fit();
}

bool FitTextToField::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
      // This FontChange comes from Fit's own setFont; taking it as the new base font would lose
      // the real one.
      if (mSetting) break;
      mFont = mField->font();   // a font given from outside is the one to fit
      Fit();
      break;
    case QEvent::StyleChange:
    case QEvent::Resize:
      Fit();
      break;
    default:
      break;
  }
  return false;
}

// The contents inside the frame, less the margins on either side and a pixel for the caret.
int FitTextToField::Room() const {
  QStyleOptionFrame option;
  option.initFrom(mField);
  option.rect = mField->contentsRect();
  option.lineWidth =
      mField->hasFrame() ? mField->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, mField) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = mField->style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, mField)
                             .marginsRemoved(mField->textMargins());
  constexpr int Margin = 2;
  // With Margin at 2, a contents width of 100 leaves 100 - 4 - 1 = 95 pixels for the text.
  return contents.width() - 2 * Margin - 1;
}

int FitTextToField::Need(const QFont& font, const QString& text) {
  return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

void FitTextToField::Fit() {
  const QString text = mField->text();
  const int room = Room();
  QFont font = mFont;
  int need = Need(font, text);
  if (need > room && room > 0) {
    // Stretch is scaled by room over need, but not below 75: room 90, need 120 gives 75; need 200
    // gives 45, which is raised to 75.
    font.setStretch(std::max(75, room * 100 / need));
    need = Need(font, text);
    // Then smaller, down to seven tenths of the size; beyond that the field scrolls.
    const bool pixels = font.pixelSize() > 0;
    const qreal size = pixels ? font.pixelSize() : font.pointSizeF();
    // Steps of one pixel or half a point from one step below the size, stopping once the text fits
    // or below seven tenths: a 10-point font tries 9.5, 9.0 and so on down to 7.0.
    for (qreal s = size - (pixels ? 1 : 0.5); need > room && s >= size * 0.7;
         s -= pixels ? 1 : 0.5) {
      if (pixels) font.setPixelSize(int(s));
      else font.setPointSizeF(s);
      need = Need(font, text);
    }
  }
  // Leaves the field alone when the font has not changed, so a text that fits raises no
  // FontChange.
  if (font == mField->font()) return;
  mSetting = true;
  mField->setFont(font);
  mSetting = false;
}
