#pragma once
// The figures of the progress line: files done of all, the share of the
// audio done, the speed in multiples of real time and the time left.
// Audio is counted as the window's length column counts it, from the
// input's size (44.1 kHz, 16 bits, two channels); a row being converted
// counts with its conversion's progress. The speed and the time left count
// only rows that went to a lane (a skipped row costs no time).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_texts.h"

namespace tarvel::cli {

class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressMeter(std::vector<std::uint64_t> rowBytes, Clock::time_point start);

  void RowOnLane(int row, int lane);
  void RowDone(int row);

  // `lanePercent(lane)`: the progress of the conversion on that lane.
  std::string Line(const Texts& texts, const std::function<int(int lane)>& lanePercent, Clock::time_point now) const;

 private:
  std::vector<std::uint64_t> rowBytes_;
  Clock::time_point start_;
  std::uint64_t totalBytes_ = 0;
  std::uint64_t doneBytes_ = 0;       // rows settled
  std::uint64_t convertedBytes_ = 0;  // rows settled after a lane had them
  int doneRows_ = 0;
  std::vector<int> laneRows_;  // -1: idle
  std::vector<bool> done_;
};

// "h:mm:ss".
std::string ClockText(double seconds);

}  // namespace tarvel::cli
