#pragma once
// A sound output and a window for the transport, both driven by the test:
// the output plays nothing and ends a play only when told to; the window
// keeps a queue of pending events that PumpOne handles, and records what
// the transport showed.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "player/playback_device.h"
#include "player/player_window.h"

namespace tarvel::testing {

class FakeWindow final : public PlayerWindow {
 public:
  std::deque<std::function<void()>> pending;  // events not yet handled
  int pumps = 0;
  PlayerControls controls;
  PlayChoice choice;
  std::set<int> selected;
  int focused = -1;
  bool listEnabled = true;
  bool sliderDisabledByRelease = false;
  int slider = 0;
  std::string playText, playState;
  std::string shownText, shownState;  // as of the last UpdateData
  std::vector<int> repainted;

  void Post(std::function<void()> event) { pending.push_back(std::move(event)); }
  // Handles events until none is pending (events may post more).
  void Drain() {
    while (!pending.empty()) PumpOne();
  }

  void PumpOne() override {
    ++pumps;
    if (pending.empty()) return;
    auto event = std::move(pending.front());
    pending.pop_front();
    event();
  }
  void ShowControls(const PlayerControls& c) override { controls = c; }
  void DisableTransportButtons() override {
    controls.back = controls.skip = controls.play = controls.stop = false;
    controls.inputFolder = controls.outputFolder = false;
  }
  void DisableSlider() override {
    controls.slider = false;
    sliderDisabledByRelease = true;
  }
  void EnableList(bool on) override { listEnabled = on; }
  void ShowPlayChoice(const PlayChoice& c) override { choice = c; }
  void SelectPlayRow(int row) override {
    selected.insert(row);
    focused = row;
  }
  void ClearPlayRow(int row) override {
    selected.erase(row);
    if (focused == row) focused = -1;
  }
  int FirstSelectedRow() const override { return selected.empty() ? -1 : *selected.begin(); }
  void RowImagesChanged(int row) override { repainted.push_back(row); }
  void SetPlayText(const std::string& text) override { playText = text; }
  void SetPlayState(const std::string& text) override { playState = text; }
  void SetSlider(int value) override { slider = value; }
  void UpdateData() override {
    shownText = playText;
    shownState = playState;
  }
};

class FakeOutput final : public AudioOutput {
 public:
  explicit FakeOutput(FakeWindow& window, std::function<void()> onEnd) : window_(window), onEnd_(std::move(onEnd)) {}

  std::set<std::string> unopenable;  // paths whose open fails
  std::set<std::string> unplayable;  // paths whose play fails
  std::uint32_t lengthMs = 200000;
  std::uint32_t positionMs = 0;
  std::vector<std::string> opened;  // paths, in order
  std::vector<std::uint32_t> startedAt;
  std::vector<std::optional<double>> gains;
  int posted = 0;
  bool open = false;

  // The open file has been played to its end: its notification is posted.
  void EndOfFile() { PostOnce(); }

  int Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& length) override {
    const std::string name = path.string();
    opened.push_back(name);
    gains.push_back(gain);
    open = !unopenable.count(name);
    current_ = name;
    if (!open) return 263;
    length = lengthMs;
    return 0;
  }
  int Play(std::uint32_t fromMs) override {
    if (!open || unplayable.count(current_)) return 277;
    startedAt.push_back(fromMs);
    playing_ = true;
    ended_ = false;
    positionMs = fromMs;
    return 0;
  }
  int Stop() override {
    PostOnce();
    playing_ = false;
    return 0;
  }
  void Close() override {
    open = false;
    playing_ = false;
  }
  std::uint32_t PositionMs() const override { return positionMs; }

 private:
  void PostOnce() {
    if (!playing_ || ended_) return;
    ended_ = true;
    ++posted;
    window_.Post(onEnd_);
  }

  FakeWindow& window_;
  std::function<void()> onEnd_;
  std::string current_;
  bool playing_ = false;
  bool ended_ = false;
};

}  // namespace tarvel::testing
