#include "level/conversion_context.h"

namespace tarvel {

void ConversionContext::AddProgress(double units) {
  unitsDone += units;
  if (totalUnits > 0.0) {
    state.progressPercent.store(static_cast<std::int32_t>(unitsDone * 100.0 / totalUnits),
                                std::memory_order_relaxed);
  }
}

}  // namespace tarvel
