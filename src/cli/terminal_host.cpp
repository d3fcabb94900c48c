#include "cli/terminal_host.h"

#include <chrono>
#include <iostream>

#include "batch/batch_texts.h"
#include "cli/terminal_text.h"
#include "filelist/folder_scan.h"

namespace tarvel::cli {

TerminalHost::TerminalHost(Settings settings, const std::atomic<int>& interrupted, std::ostream& err)
    : settings_(settings),
      interrupted_(interrupted),
      err_(err),
      pump_(std::chrono::milliseconds(200), [this] { Tick(); }) {}

void TerminalHost::Attach(const FileList* list, std::vector<ConversionLane*> lanes, std::function<void()> onInterrupt) {
  list_ = list;
  lanes_ = std::move(lanes);
  onInterrupt_ = std::move(onInterrupt);
}

void TerminalHost::Tick() {
  CheckInterrupt();
  DrawProgress();
}

void TerminalHost::CheckInterrupt() {
  if (interruptSeen_ || interrupted_.load() == 0) return;
  interruptSeen_ = true;
  ClearProgress();
  err_ << "Interrupted: finishing the current read or write, then cleaning up "
          "(press Ctrl-C again to quit at once)\n";
  if (onInterrupt_) onInterrupt_();
}

void TerminalHost::ShowMessage(const std::string& text) {
  if (text == kFinishedMessage) return;  // the summary says how the run ended
  ClearProgress();
  err_ << text << '\n';
}

void TerminalHost::OutputRefused(const std::filesystem::path& output, const std::filesystem::path& realFolder) {
  ClearProgress();
  err_ << "refused to write " << TerminalText(output.string()) << ": its folder resolves to "
       << TerminalText(realFolder.string()) << ", inside the input folder\n";
}

bool TerminalHost::AskOkCancel(const std::string& text) {
  if (settings_.yes) return true;
  ClearProgress();
  if (!settings_.canAsk) {
    err_ << text << '\n' << "(not a terminal: give --yes to go on)\n";
    return false;
  }
  err_ << text << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "ok" || answer == "OK";
}

void TerminalHost::RowStarting(int row, int rowCount) {
  row_ = row;
  rowCount_ = rowCount;
}

void TerminalHost::DrawProgress() {
  if (!settings_.showProgress || list_ == nullptr || row_ < 0 || row_ >= list_->RowCount()) return;
  std::string line = "\r\x1b[K[" + std::to_string(row_ + 1) + "/" + std::to_string(rowCount_) + "] overall " +
                     std::to_string(overall_) + "%";
  for (ConversionLane* lane : lanes_) {
    const std::string activity = lane->state.activity.Get();
    if (activity.empty()) continue;
    line += " | " + std::to_string(lane->state.progressPercent.load()) + "% " + activity;
  }
  line += " | " + TerminalText(list_->rows[row_].cells[kColSubfolder] + list_->rows[row_].cells[kColName]);
  err_ << line << std::flush;
  lineShown_ = true;
}

void TerminalHost::ClearProgress() {
  if (!lineShown_) return;
  err_ << "\r\x1b[K" << std::flush;
  lineShown_ = false;
}

}  // namespace tarvel::cli
