#pragma once
// How well one colour reads on another: relative luminance and contrast ratio as the
// accessibility guidelines define them (1 for equal colours, 21 for black on white; text
// wants 4.5 or more).
#include <QColor>
#include <algorithm>
#include <cmath>

namespace Contrast {

inline double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double Ratio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Enough for text of an ordinary size.
constexpr double ForText = 4.5;
// Enough for text meant to stand back from the rest, such as a hidden item's name: the figure
// the guidelines give for large text.
constexpr double ForDimText = 3;

// A background is dark when white reads better on it than black does.
inline bool IsDark(const QColor& background) {
  return Ratio(Qt::white, background) > Ratio(Qt::black, background);
}

// The text colour where it reads well enough on the background, else black or white, whichever
// reads better.
inline QColor Readable(const QColor& text, const QColor& background) {
  if (Ratio(text, background) >= ForText) return text;
  return IsDark(background) ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace Contrast
