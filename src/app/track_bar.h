#pragma once
// The position slider. Besides QSlider's own signals it reports the end of
// every mouse gesture on it (a drag of the handle or a click beside it),
// once the slider has taken the release in; keyboard moves have no such end.

#include <QSlider>

namespace tarvel {

class TrackBar final : public QSlider {
  Q_OBJECT
 public:
  explicit TrackBar(QWidget* parent = nullptr);

 signals:
  void mouseReleased();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tarvel
