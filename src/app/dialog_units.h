#pragma once
// Dialog units to pixels, as the Windows dialog manager converts them: the
// base units are the average width of "A..Za..z" and the height of the
// dialog font (a CJK font's averageCharWidth() would inflate the layout).

#include <QFont>
#include <QRect>

namespace tarvel {

struct DialogUnits {
  int baseX = 6;
  int baseY = 13;

  static DialogUnits Measure(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int w, int h) const;
};

// The fonts the dialogs ask for, with the Japanese Gothic fallback where the
// Windows fonts are missing. Call once before any dialog is built.
void InstallFontSubstitutes();
QFont DialogFont();        // "MS UI Gothic" 9 pt
QFont BusyPopupFont();     // "MS Shell Dlg" 8 pt
// The file list: a Gothic whose half-width characters are all one width,
// so the time and length columns fit their pixel widths whole.
QFont ListFont();          // "MS Gothic" 9 pt

}  // namespace tarvel
