/*
 * Stands in for the dialog and the sound device, turning calls into recorded state that tests read
 * back. Stopping or finishing a play queues an event on the face instead of calling the window
 * directly; PumpOne or Drain later runs it. Row selections are checked against the attached list.
 */
#include "fake_face.h"

#include <thread>

namespace tarvel::testing {

void HookPump::RunOnce() {
  if (!onRound) return idle_.RunOnce();
  onRound();
  // With a hook set the loop never sleeps, so yielding gives the worker thread a chance to
  // advance.
  std::this_thread::yield();
}

bool FakeFace::Enabled(ControlId id) const {
  const auto it = enabled.find(id);
  return it == enabled.end() || it->second;
}

bool FakeFace::Checked(ControlId id) const {
  const auto it = checked.find(id);
  // Unlike Enabled, a control never set reads as off.
  return it != checked.end() && it->second;
}

void FakeFace::Drain() {
  while (!pending.empty()) PumpOne();
}

void FakeFace::RowsReset() {
  ++resets;
  selected.clear();
  current = -1;
}

void FakeFace::SelectRows(const std::vector<int>& rows) {
  selected.clear();
  for (int row : rows) {
    if (list && row >= 0 && row < list->RowCount()) selected.insert(row);
  }
}

void FakeFace::SelectPlayRow(int row) {
  if (!list || row < 0 || row >= list->RowCount()) return;
  // Adds to the selection without clearing it, so rows picked earlier stay selected.
  selected.insert(row);
  current = row;
}

void FakeFace::ClearPlayRow(int row) {
  selected.erase(row);
  if (current == row) current = -1;
}

void FakeFace::Message(const std::string& text, MessageIcon icon) {
  messages.push_back(text);
  icons.push_back(icon);
  if (onMessage) onMessage(text);
}

bool FakeFace::AskOkCancel(const std::string& text) {
  questions.push_back(text);
  return answerOk;
}

std::optional<std::filesystem::path> FakeFace::ChooseFolder(const std::filesystem::path&) {
  if (folderAnswers.empty()) return std::nullopt;
  auto answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

void FakeFace::ShowBusy(const std::string& text) {
  if (busy) return;
  busy = true;
  busyShown.push_back(text);
}

void FakeFace::PumpOne() {
  if (pending.empty()) return;
  auto event = std::move(pending.front());
  // Removed before it runs, so a handler that pumps again cannot run the same event twice.
  pending.pop_front();
  event();
}

int SilentOutput::Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) {
  opened.push_back(path);
  gains.push_back(gain);
  if (unopenable.count(path)) return 263;
  lengthMs = 60000;
  return 0;
}

int SilentOutput::Play(std::uint32_t fromMs) {
  positionMs = fromMs;
  playing_ = true;
  return 0;
}

int SilentOutput::Stop() {
  PostEnd();
  return 0;
}

void SilentOutput::PostEnd() {
  if (!playing_) return;
  // Cleared before posting, so stopping twice queues one end.
  playing_ = false;
  face_.pending.push_back([this] {
    if (endOfPlay) endOfPlay();
  });
}

}  // namespace tarvel::testing
