/*
 * Converts dialog units to pixels and supplies the fonts they are measured from. Measure() derives
 * the two base units from a font, X() and Y() scale by a quarter and an eighth of them, and Rect()
 * builds on both. A dialog must therefore set its font before measuring, and the substitutes must
 * be installed before that, or the sizes come from a different font.
 */
#include "app/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace tarvel {
namespace {

// MulDiv: rounded to the nearest integer.
int MulDiv(int value, int numerator, int denominator) {
  // The product is widened so it cannot overflow an int. Division truncates toward zero, so
  // negatives are mirrored and halves round away from zero: 235 * 6 / 4 = 352.5 gives 353, and
  // -352.5 gives -353. The denominator must be positive.
  const long long p = static_cast<long long>(value) * numerator;
  return static_cast<int>(p >= 0 ? (2 * p + denominator) / (2 * denominator)
                                 : -((-2 * p + denominator) / (2 * denominator)));
}

}  // namespace

DialogUnits DialogUnits::Measure(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits units;
  // Average of 52 letters with halves rounded up: a width of 312 gives 12, then 13 / 2 = 6; 338
  // gives 13, then 14 / 2 = 7.
  units.baseX = (letters / 26 + 1) / 2;
  units.baseY = metrics.height();
  return units;
}

int DialogUnits::X(int units) const { return MulDiv(units, baseX, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::Rect(int x, int y, int w, int h) const {
  // Convert both corners so neighbouring controls meet as on Windows.
  const int left = X(x);
  const int top = Y(y);
  // With baseX 6, x 1 and w 1 run from pixel 2 to 3, a width of 1, where X(w) alone would give 2
  // and overlap the next control.
  return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

void InstallFontSubstitutes() {
  const QStringList gothic{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                           QStringLiteral("Noto Sans CJK JP")};
  QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), gothic);
  QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), gothic);
  // Leaves out the proportional IPAPGothic, because the list's columns rely on half-width
  // characters of equal width.
  QFont::insertSubstitutions(QStringLiteral("MS Gothic"),
                             {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
}

QFont DialogFont() {
  QFont font(QStringLiteral("MS UI Gothic"));
  font.setPointSize(9);
  return font;
}

QFont ListFont() {
  QFont font(QStringLiteral("MS Gothic"));
  font.setPointSize(9);
  return font;
}

QFont BusyPopupFont() {
  QFont font(QStringLiteral("MS Shell Dlg"));
  font.setPointSize(8);
  return font;
}

}  // namespace tarvel
