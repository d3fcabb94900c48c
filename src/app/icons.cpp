/*
 * Draws every icon from simple shapes instead of loading images. PaintIcon prepares the background
 * and hands a painter to Paint, which picks the shapes by resource number. Coordinates are
 * fractions of the side length s, so one drawing serves all sizes. The shape helpers set the pen
 * and brush they need and leave them changed, so no helper may count on the state left by another.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tarvel {
namespace {

const QColor kBlue(40, 90, 210);
const QColor kGreen(20, 170, 40);
const QColor kFolder(236, 190, 70);
const QColor kFolderEdge(160, 115, 20);

// Points right: the tip is the middle of the right edge of r.
void Triangle(QPainter& p, QRectF r, const QColor& fill) {
  p.setPen(fill.darker(140));
  p.setBrush(fill);
  p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()}));
}

// The point is the top left corner of the note, not its centre. With s = 100 at the origin, the
// head spans x 0 to 22 and y 32 to 48, the stem stands at x 21 and the flag ends at (36, 10).
void Note(QPainter& p, QPointF at, double s, const QColor& colour) {
  p.setPen(QPen(colour, s * 0.08));
  p.setBrush(colour);
  p.drawEllipse(QRectF(at.x(), at.y() + s * 0.32, s * 0.22, s * 0.16));
  p.drawLine(QPointF(at.x() + s * 0.21, at.y() + s * 0.40), QPointF(at.x() + s * 0.21, at.y()));
  p.drawLine(QPointF(at.x() + s * 0.21, at.y()), QPointF(at.x() + s * 0.36, at.y() + s * 0.10));
}

// The body covers 0.06 to 0.74 of the width, which leaves a strip at the right for an arrow.
void Folder(QPainter& p, double s) {
  p.setPen(QPen(kFolderEdge, s / 24));
  p.setBrush(kFolder);
  QPainterPath path;
  path.moveTo(s * 0.06, s * 0.30);
  path.lineTo(s * 0.30, s * 0.30);
  path.lineTo(s * 0.36, s * 0.38);
  path.lineTo(s * 0.74, s * 0.38);
  path.lineTo(s * 0.74, s * 0.90);
  path.lineTo(s * 0.06, s * 0.90);
  path.closeSubpath();
  p.drawPath(path);
  Note(p, QPointF(s * 0.26, s * 0.45), s * 0.9, QColor(60, 40, 20));
}

// Works for arrows to the right only, since the head is built to the left of toX. The shaft ends
// 0.08 s before the tip, so its round cap, 0.045 s in radius, stays hidden under the head.
void Arrow(QPainter& p, double s, double fromX, double toX, double y) {
  p.setPen(QPen(kGreen, s * 0.09, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(fromX, y), QPointF(toX - s * 0.08, y));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawPolygon(QPolygonF({QPointF(toX, y), QPointF(toX - s * 0.16, y - s * 0.13),
                           QPointF(toX - s * 0.16, y + s * 0.13)}));
}

void Ball(QPainter& p, double s, const QColor& colour) {
  // The bright spot lies up and left of the centre, which makes the disc look round.
  QRadialGradient g(QPointF(s * 0.4, s * 0.35), s * 0.5);
  g.setColorAt(0, colour.lighter(170));
  g.setColorAt(1, colour);
  p.setPen(colour.darker(130));
  p.setBrush(g);
  p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
}

void TrackSign(QPainter& p, double s, bool next) {
  const double m = s * 0.2;
  QRectF left(m, m, s * 0.3, s - 2 * m);
  QRectF right(m + s * 0.3, m, s * 0.3, s - 2 * m);
  p.save();
  if (!next) {
    // Mirrors the sign by mapping x to s - x: with s = 32, x = 6.4 lands on 25.6. Without the
    // translation the flipped drawing would fall left of the pixmap.
    p.translate(s, 0);
    p.scale(-1, 1);
  }
  Triangle(p, left, kBlue);
  Triangle(p, right, kBlue);
  p.fillRect(QRectF(s - m - s * 0.08, m, s * 0.08, s - 2 * m), kBlue);
  p.restore();
}

void CirclingArrows(QPainter& p, double s) {
  const QRectF r(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
  p.setPen(QPen(kBlue, s * 0.1, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arcs
  // cover 20 to 160 and 200 to 340 degrees, and the gaps at the right and left take the arrow
  // heads.
  p.drawArc(r, 20 * 16, 140 * 16);
  p.drawArc(r, 200 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  const double c = s * 0.5, rad = s * 0.32;
  // The right head points down and the left one up, so the pair reads as turning clockwise.
  p.drawPolygon(QPolygonF({QPointF(c + rad, c - s * 0.02), QPointF(c + rad - s * 0.14, c - s * 0.16),
                           QPointF(c + rad + s * 0.14, c - s * 0.16)}));
  p.drawPolygon(QPolygonF({QPointF(c - rad, c + s * 0.02), QPointF(c - rad - s * 0.14, c + s * 0.16),
                           QPointF(c - rad + s * 0.14, c + s * 0.16)}));
}

void Program(QPainter& p, double s) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 60, 140));
  p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.15, s * 0.15);
  p.setPen(QPen(QColor(149, 251, 50), s * 0.06));
  const double mid = s * 0.5;
  // Seven bars from x = 0.2 s to 0.8 s, short at even and tall at odd steps, so both ends are
  // short.
  for (int i = 0; i < 7; ++i) {
    const double x = s * (0.2 + i * 0.1);
    const double h = s * (i % 2 ? 0.3 : 0.18);
    p.drawLine(QPointF(x, mid - h), QPointF(x, mid + h));
  }
}

void Paint(QPainter& p, int resource, double s) {
  const double m = s * 0.2;
  switch (resource) {
    case 128: Program(p, s); break;
    case 136: Triangle(p, QRectF(m, m, s - 2 * m, s - 2 * m), kBlue); break;
    case 137: p.fillRect(QRectF(m * 1.2, m * 1.2, s - 2.4 * m, s - 2.4 * m), kBlue); break;
    case 138: TrackSign(p, s, true); break;
    case 139: TrackSign(p, s, false); break;
    case 145:
      Folder(p, s);
      Arrow(p, s, s * 0.55, s * 0.98, s * 0.62);  // leaving through the side
      break;
    case 146:
      p.save();
      // Moves the folder to 0.30 to 0.98 of the width to free the left side. The shift is undone
      // before the arrow, whose coordinates refer to the whole icon.
      p.translate(s * 0.24, 0);
      Folder(p, s);
      p.restore();
      Arrow(p, s, s * 0.02, s * 0.50, s * 0.62);  // entering through the side
      break;
    case 148: p.fillRect(QRectF(m * 1.2, m * 1.2, s - 2.4 * m, s - 2.4 * m), kGreen); break;
    case 175: CirclingArrows(p, s); break;
    case 182: Triangle(p, QRectF(m, m, s - 2 * m, s - 2 * m), QColor(150, 150, 150)); break;
    case 204: break;  // plain white
    case 217: Ball(p, s, QColor(140, 225, 225)); break;
    case 222:
      Ball(p, s, QColor(40, 190, 200));
      Note(p, QPointF(s * 0.36, s * 0.28), s * 0.85, Qt::white);
      break;
    case 223: Ball(p, s, QColor(40, 80, 220)); break;
    case 229: Triangle(p, QRectF(m, m, s - 2 * m, s - 2 * m), kGreen); break;
    case 231:
      p.setPen(QPen(kBlue, s * 0.1));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      // Together these map x to 0.8 x + 0.1 s, which keeps the centre in place and shrinks the
      // ball to fit inside the ring. The transform is not restored, so nothing may be painted
      // after the ball here.
      p.scale(0.8, 0.8);
      p.translate(s * 0.125, s * 0.125);
      Ball(p, s, kGreen);
      break;
    default: break;
  }
}

}  // namespace

QPixmap PaintIcon(int resource, int size) {
  QPixmap pixmap(size, size);
  // The row images sit on a white list; the others are transparent.
  pixmap.fill(resource >= 204 && resource != 229 ? Qt::white : Qt::transparent);
  // Opened only after the fill, because a pixmap must not be filled while a painter is active on
  // it.
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  Paint(p, resource, size);
  return pixmap;
}

// Each size is painted on its own, so neither is a scaled copy of the other.
QIcon MakeIcon(int resource) {
  QIcon icon;
  icon.addPixmap(PaintIcon(resource, 16));
  icon.addPixmap(PaintIcon(resource, 32));
  return icon;
}

}  // namespace tarvel
