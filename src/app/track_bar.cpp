#include "app/track_bar.h"

#include <QMouseEvent>

namespace tarvel {

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::NoTicks);
  // A click beside the handle moves it by a fifth of the range.
  setPageStep(60);
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit mouseReleased();
}

}  // namespace tarvel
