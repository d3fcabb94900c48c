// Plays a WAV file through the transport and the SDL output, as a click on
// the play button does, on the SDL driver the environment names.
//
//   play_latency FILE [RUNS]      per run: ms from the click to the return
//                                 of its handler (open + start) and to the
//                                 first sound callback; then the medians
//   play_latency --through FILE   plays FILE to its end and prints the
//                                 peak memory before and after

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filelist/folder_scan.h"
#include "player/sdl_output.h"
#include "player/transport.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarvel;

// A window that only delivers the posted end-of-play notifications.
class BenchWindow final : public PlayerWindow {
 public:
  void Post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    posted_.notify_one();
  }
  // Waits up to `ms` for a call, then runs what is pending.
  void Wait(int ms) {
    std::deque<std::function<void()>> calls;
    {
      std::unique_lock lock(mutex_);
      posted_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !calls_.empty(); });
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }
  void PumpOne() override { Wait(0); }
  void ShowControls(const PlayerControls&) override {}
  void DisableTransportButtons() override {}
  void DisableSlider() override {}
  void EnableList(bool) override {}
  void ShowPlayChoice(const PlayChoice&) override {}
  void SelectPlayRow(int) override {}
  void ClearPlayRow(int) override {}
  int FirstSelectedRow() const override { return -1; }
  void RowImagesChanged(int) override {}
  void SetPlayText(const std::string&) override {}
  void SetPlayState(const std::string&) override {}
  void SetSlider(int) override {}
  void UpdateData() override {}

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(key));
  }
  return -1;
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Bench {
  FileList list;
  JobState jobs;
  BenchWindow window;
  SdlOutput output{[this] { window.Post([this] { transport.OnMciNotify(); }); }};
  PlaybackDevice device{output};
  Transport transport{list, jobs, device, window};

  explicit Bench(const std::filesystem::path& file) {
    list.inputFolder = file.parent_path();
    FileRow row;
    row.cells[kColName] = Utf8FromPath(file.filename());
    list.rows.push_back(row);
    PlayChoice inputsOnly{1, 0, 0};
    transport.SelectPlaySource(inputsOnly);
    transport.ResetQueue(true);
  }
};

int Latency(const std::filesystem::path& file, int runs) {
  Bench bench(file);
  std::vector<double> handler, firstCallback;
  for (int i = 0; i < runs; ++i) {
    const auto click = Clock::now();
    bench.transport.OnBnClickedPlay();
    const auto returned = Clock::now();
    if (!bench.transport.IsPlaying()) {
      std::fprintf(stderr, "cannot play %s (no sound device?)\n", file.c_str());
      return 1;
    }
    // Polled gently: a spinning loop would take a core from the sound thread.
    while (bench.output.PositionMs() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto first = Clock::now();
    handler.push_back(Ms(click, returned));
    firstCallback.push_back(Ms(click, first));
    std::printf("run %2d: handler %6.2f ms, first callback %6.2f ms\n", i + 1, handler.back(), firstCallback.back());
    bench.transport.OnBnClickedPlaystop();
  }
  std::printf("median: handler %.2f ms, first callback %.2f ms\n", Median(handler), Median(firstCallback));
  return 0;
}

int Through(const std::filesystem::path& file) {
  Bench bench(file);
  const long idleHwm = StatusKb("VmHWM:");
  const auto start = Clock::now();
  bench.transport.OnBnClickedPlay();
  long peakRss = StatusKb("VmRSS:");
  std::uint32_t lastMs = 0;
  while (bench.transport.IsPlaying()) {
    bench.window.Wait(100);
    peakRss = std::max(peakRss, StatusKb("VmRSS:"));
    lastMs = std::max(lastMs, bench.output.PositionMs());
  }
  std::printf("played %u ms of audio in %.0f ms\n", lastMs, Ms(start, Clock::now()));
  std::printf("peak memory: %ld KiB before the play, %ld KiB after it (largest resident size seen while playing %ld KiB)\n",
              idleHwm, StatusKb("VmHWM:"), peakRss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--through") return Through(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: play_latency FILE [RUNS] | play_latency --through FILE\n");
    return 2;
  }
  return Latency(argv[1], argc > 2 ? std::atoi(argv[2]) : 11);
}
