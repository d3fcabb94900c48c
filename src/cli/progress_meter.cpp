/*
 * Keeps account of the rows in bytes and formats it as one line. RowOnLane notes which row a lane
 * holds, RowDone settles a row and idles its lane, and Line adds the partial progress of busy
 * lanes without changing anything. Row numbers index the byte list given at construction. The
 * class does no locking of its own.
 */
#include "cli/progress_meter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tarvel::cli {
namespace {

constexpr double kBytesPerSecond = 176400.0;  // 44.1 kHz, 16 bits, two channels

}  // namespace

// Negative times count as 0 and fractions are dropped: 3725.9 gives 1:02:05.
std::string ClockText(double seconds) {
  const auto s = static_cast<std::uint64_t>(std::max(0.0, seconds));
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

ProgressMeter::ProgressMeter(std::vector<std::uint64_t> rowBytes, Clock::time_point start)
    : rowBytes_(std::move(rowBytes)), start_(start), done_(rowBytes_.size(), false) {
  for (std::uint64_t bytes : rowBytes_) totalBytes_ += bytes;
}

void ProgressMeter::RowOnLane(int row, int lane) {
  // Left on its old lane, the row would count twice in Line's running sum.
  std::replace(laneRows_.begin(), laneRows_.end(), row, -1);  // a row tried again on another lane
  if (lane >= static_cast<int>(laneRows_.size())) laneRows_.resize(static_cast<std::size_t>(lane) + 1, -1);
  laneRows_[lane] = row;
}

void ProgressMeter::RowDone(int row) {
  // A second report of the same row would add its bytes again.
  if (done_[row]) return;
  done_[row] = true;
  ++doneRows_;
  doneBytes_ += rowBytes_[row];
  const auto lane = std::find(laneRows_.begin(), laneRows_.end(), row);
  if (lane != laneRows_.end()) {
    *lane = -1;
    convertedBytes_ += rowBytes_[row];
  }
}

std::string ProgressMeter::Line(const Texts& texts, const std::function<int(int lane)>& lanePercent,
                                Clock::time_point now) const {
  double running = 0.0;
  for (std::size_t lane = 0; lane < laneRows_.size(); ++lane) {
    if (laneRows_[lane] < 0) continue;
    // A row of 10000000 bytes at 25 percent adds 2500000.
    running += static_cast<double>(rowBytes_[laneRows_[lane]]) * std::clamp(lanePercent(static_cast<int>(lane)), 0, 100) / 100.0;
  }
  const double done = static_cast<double>(doneBytes_) + running;
  // With no bytes in total the share is 100, which avoids dividing by zero.
  const int percent = totalBytes_ == 0 ? 100 : static_cast<int>(100.0 * done / static_cast<double>(totalBytes_));
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double converted = (static_cast<double>(convertedBytes_) + running) / kBytesPerSecond;
  std::string speed = texts.speedUnknown, eta = texts.etaUnknown;
  // Both tests keep the divisions below from a zero divisor, and the first second is too short for
  // a steady figure.
  if (elapsed >= 1.0 && converted > 0.0) {
    const double timesRealTime = converted / elapsed;
    speed = fmt::format("{:.1f}", timesRealTime);
    // With 1764000 bytes left, 10 s of audio, a speed of 5 gives 0:00:02.
    eta = ClockText((static_cast<double>(totalBytes_) - done) / kBytesPerSecond / timesRealTime);
  }
  return fmt::format(fmt::runtime(texts.progress), doneRows_, rowBytes_.size(), std::min(percent, 100), speed, eta);
}

}  // namespace tarvel::cli
