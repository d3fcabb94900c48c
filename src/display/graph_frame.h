#pragma once
// One etched frame that shows a waveform graph: the envelope of a converted
// file before or after conversion, or only the axes while nothing has been
// converted. It keeps no state: every paint reads the result again.

#include <QColor>
#include <QWidget>

#include "level/conversion_context.h"

namespace tarvel {

class GraphFrame : public QWidget {
  Q_OBJECT
 public:
  enum class Side { kBefore, kAfter };

  GraphFrame(Side side, const ConversionResult& result, QWidget* parent = nullptr);

  static QColor PenColour(Side side);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Side side_;
  const ConversionResult& result_;
};

}  // namespace tarvel
