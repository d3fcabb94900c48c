/*
 * Paints one waveform frame afresh on each paint event. Border and white ground come first, then
 * the strokes of the chosen side if the result holds valid graphs, and last the axes and labels,
 * which therefore lie over the waveform. Positions come from the graph geometry; colours and font
 * are set here.
 */
#include "display/graph_frame.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "display/graph_geometry.h"

namespace tarvel {
namespace {

// A line-to that leaves its end point unpainted, as the frames expect.
void LineTo(QPainter& p, int x0, int y0, int x1, int y1) {
  // drawLine paints both of its ends, so the span drops the end point beforehand. A slanted line
  // paints nothing.
  if (x0 == x1) {
    const PixelSpan rows = PaintedRows(y0, y1);
    if (!rows.Empty()) p.drawLine(x0, rows.first, x0, rows.last);
  } else if (y0 == y1) {
    const PixelSpan cols = PaintedRows(x0, x1);
    if (!cols.Empty()) p.drawLine(cols.first, y0, cols.last, y0);
  }
}

QFont LabelFont(const QFont& base) {
  QFont font(base);
  font.setPixelSize(8);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

void PaintEtchedBorder(QPainter& p, int w, int h) {
  p.setPen(QColor(160, 160, 160));
  // With a one-pixel pen drawRect reaches one pixel past its size, so the grey outline ends at
  // column w - 2 and leaves w - 1 to the white edge.
  p.drawRect(0, 0, w - 2, h - 2);
  p.setPen(Qt::white);
  p.drawLine(1, 1, w - 3, 1);
  p.drawLine(1, 1, 1, h - 3);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(0, h - 1, w - 1, h - 1);
}

}  // namespace

// Only a reference to the result is kept, so the result must outlive the widget.
GraphFrame::GraphFrame(Side side, const ConversionResult& result, QWidget* parent)
    : QWidget(parent), side_(side), result_(result) {}

QColor GraphFrame::PenColour(Side side) {
  return side == Side::kBefore ? QColor(51, 154, 236) : QColor(149, 251, 50);
}

void GraphFrame::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  QPainter p(this);
  PaintEtchedBorder(p, w, h);
  p.fillRect(1, 1, w - 3, h - 3, Qt::white);

  const GraphGeometry g = ComputeGraphGeometry(w, h);
  if (result_.graphValid) {
    const GraphBuffers& b = result_.display;
    const bool before = side_ == Side::kBefore;
    p.setPen(QPen(PenColour(side_), 1));
    for (const GraphStroke& s : GraphStrokes(g, before ? b.beforeMax : b.afterMax,
                                             before ? b.beforeMin : b.afterMin)) {
      LineTo(p, s.x, s.yFrom, s.x, s.yTo);
    }
  }

  p.setPen(QPen(Qt::black, 1));
  LineTo(p, g.x0, g.middleY, g.x1, g.middleY);
  LineTo(p, g.x0, g.bottomY, g.x0, g.topY);

  p.setFont(LabelFont(font()));
  const QFontMetrics metrics(p.font());
  const GraphPoint level = LevelLabelAt(g);
  const GraphPoint time = TimeLabelAt(g, metrics.height());
  // drawText takes the baseline, while the geometry gives the label's top, hence the added ascent.
  p.drawText(level.x, level.y + metrics.ascent(), QStringLiteral("Level"));
  p.drawText(time.x, time.y + metrics.ascent(), QStringLiteral("Time"));
}

}  // namespace tarvel
