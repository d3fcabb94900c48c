#include "level/conversion_context.h"

#include <algorithm>

namespace tarvel {

void ConversionContext::AddProgress(double units) {
  unitsDone += units;
  ReportProgress(0.0);
}

void ConversionContext::ReportProgress(double position) {
  if (!(totalUnits > 0.0)) return;
  // The budget is a worst case; clamping keeps a pass that outruns it (or a
  // rounding step) from showing more than 100.
  const double percent = std::clamp((position + unitsDone) * 100.0 / totalUnits, 0.0, 100.0);
  state.progressPercent.store(static_cast<std::int32_t>(percent), std::memory_order_relaxed);
}

namespace {

void AddTo(std::vector<PassTimes::Entry>& entries, const std::string& pass, double wall, double cpu) {
  for (PassTimes::Entry& e : entries) {
    if (e.pass == pass) {
      e.wall += wall;
      e.cpu += cpu;
      return;
    }
  }
  entries.push_back({pass, wall, cpu});
}

}  // namespace

void PassTimes::Add(const std::string& pass, double wall, double cpu) { AddTo(entries, pass, wall, cpu); }

void PassTimes::AddStage(const std::string& stage, double busy) { AddTo(stages, stage, busy, 0.0); }

bool ConversionContext::CheckAbort() {
  if (!state.AbortRequested()) return false;
  state.outcome.store(Outcome::Aborted);
  return true;
}

}  // namespace tarvel
