#pragma once
// A face for the window layer without any toolkit: it records what the
// layer shows, answers prompts from queues, keeps the end-of-play
// notifications until the layer's pumping handles them, and lets a test
// act from inside a run (each time a runner's pump comes round).

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "filelist/file_row.h"
#include "jobs/pump.h"
#include "player/playback_device.h"
#include "window/face.h"
#include "window/settings.h"

namespace tarvel::testing {

// Settings held in memory, as texts by key.
class MapStorage final : public SettingsStorage {
 public:
  std::map<std::string, std::string> values;
  int flushes = 0;

  std::optional<std::string> Read(const std::string& key) const override {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& key, const std::string& text) override { values[key] = text; }
  void Flush() override { ++flushes; }
};

// The runners' pump: calls `onRound` each time it comes round and returns
// at once, so a test sees every state a step passes through and can act in
// it. Without `onRound` it sleeps until the worker wakes it.
class HookPump final : public Pump {
 public:
  std::function<void()> onRound;
  void RunOnce() override;
  void Wake() override { idle_.Wake(); }

 private:
  WaitPump idle_;
};

class FakeFace final : public WindowFace {
 public:
  // What the list shows: given once the window exists.
  const FileList* list = nullptr;

  std::map<ControlId, std::string> texts;
  std::map<ControlId, std::filesystem::path> paths;
  std::map<ControlId, bool> enabled;  // a control never set counts as on
  std::map<ControlId, bool> checked;
  std::map<ControlId, bool> visible;
  std::map<ControlId, int> values;
  std::map<ControlId, std::pair<int, int>> ranges;
  std::set<int> selected;
  int current = -1;
  int resets = 0;
  std::vector<int> changedRows;
  std::vector<std::string> messages;
  std::vector<MessageIcon> icons;
  std::vector<std::string> questions;
  bool answerOk = true;
  std::deque<std::optional<std::filesystem::path>> folderAnswers;  // none left: cancelled
  std::vector<std::string> busyShown;  // every popup shown, in order
  bool busy = false;
  int graphRedraws = 0;
  std::set<TimerId> timers;
  int ended = 0;
  // Events posted to the face (the end of a play), handled by PumpOne.
  std::deque<std::function<void()>> pending;
  // Called with each message as it is shown.
  std::function<void(const std::string&)> onMessage;
  HookPump pump;

  bool Enabled(ControlId id) const;
  bool Checked(ControlId id) const;
  // Handles posted events until none is left.
  void Drain();

  void SetText(ControlId id, const std::string& text) override { texts[id] = text; }
  void SetPathText(ControlId id, const std::filesystem::path& path) override { paths[id] = path; }
  void SetEnabled(ControlId id, bool on) override { enabled[id] = on; }
  void SetChecked(ControlId id, bool on) override { checked[id] = on; }
  void SetVisible(ControlId id, bool on) override { visible[id] = on; }
  void SetValue(ControlId id, int value) override { values[id] = value; }
  void SetRange(ControlId id, int low, int high) override { ranges[id] = {low, high}; }
  void RowsReset() override;
  void RowChanged(int row) override { changedRows.push_back(row); }
  std::vector<int> SelectedRows() const override { return {selected.begin(), selected.end()}; }
  void SelectRows(const std::vector<int>& rows) override;
  void SelectPlayRow(int row) override;
  void ClearPlayRow(int row) override;
  void Message(const std::string& text, MessageIcon icon) override;
  bool AskOkCancel(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& initial) override;
  void ShowBusy(const std::string& text) override;
  void HideBusy() override { busy = false; }
  void KeepPainted() override {}
  void RedrawGraphs() override { ++graphRedraws; }
  void PumpOne() override;
  Pump& WorkerPump() override { return pump; }
  void StartTimer(TimerId id, int) override { timers.insert(id); }
  void StopTimer(TimerId id) override { timers.erase(id); }
  void EndDialog() override { ++ended; }
};

// A sound output that plays nothing: a play ends when the test says so,
// or when it is stopped; either posts the end of the play to the face.
class SilentOutput final : public AudioOutput {
 public:
  explicit SilentOutput(FakeFace& face) : face_(face) {}
  // Where the end of a play goes (the window's OnEndOfPlay).
  std::function<void()> endOfPlay;
  std::set<std::filesystem::path> unopenable;
  std::vector<std::filesystem::path> opened;
  std::vector<std::optional<double>> gains;
  std::uint32_t positionMs = 0;

  // The file playing has been handed out to its end.
  void PlayedToEnd() { PostEnd(); }
  bool Playing() const { return playing_; }

  int Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) override;
  int Play(std::uint32_t fromMs) override;
  int Stop() override;
  void Close() override { playing_ = false; }
  std::uint32_t PositionMs() const override { return positionMs; }

 private:
  void PostEnd();

  FakeFace& face_;
  bool playing_ = false;
};

}  // namespace tarvel::testing
