/*
 * Turns a batch run's callbacks into terminal output: messages and a progress line on stderr,
 * finished rows through the `RowSink`. Control comes in through the callbacks and through the
 * pump, whose tick checks for an interrupt and redraws the line. Both paths share the one progress
 * line, so messages and rows clear it before they are written. `Attach` has to come before the
 * first finished row, because it supplies the list and sizes the flags that `RowChanged` uses. An
 * interrupt and a closed row output both end in `Stop`, which calls the abort callback.
 */
#include "cli/terminal_host.h"

#include <fmt/format.h>

#include <iostream>

#include "batch/batch_texts.h"
#include "cli/terminal_text.h"
#include "platform/terminal.h"

namespace tarvel::cli {
namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(100);

int StderrColumns() {
  // A width of zero or less counts as unknown and becomes 80, so the progress line then gets 79
  // columns.
  const int columns = platform::TerminalColumns(platform::Stream::Error);
  return columns > 0 ? columns : 80;
}

}  // namespace

// `texts`, `interrupted` and `err` are kept as references and must outlive the host.
TerminalHost::TerminalHost(Settings settings, const Texts& texts, const std::atomic<int>& interrupted,
                           std::ostream& err)
    : settings_(settings), texts_(texts), interrupted_(interrupted), err_(err), pump_(kDrawInterval, [this] { Tick(); }) {}

void TerminalHost::Attach(const FileList* list, std::vector<ConversionLane*> lanes, std::function<void()> onInterrupt,
                          ProgressMeter* meter, RowSink* rows) {
  list_ = list;
  lanes_ = std::move(lanes);
  onInterrupt_ = std::move(onInterrupt);
  meter_ = meter;
  rows_ = rows;
  // One flag per row as the list stands now: rows added later would have no flag in `RowChanged`.
  done_.assign(static_cast<std::size_t>(list->RowCount()), false);
}

void TerminalHost::Tick() {
  CheckInterrupt();
  DrawProgress();
}

void TerminalHost::CheckInterrupt() {
  // `stopped_` lets the abort and its message happen once, and keeps a run that a closed output
  // has stopped silent.
  if (stopped_ || interrupted_.load() == 0) return;
  Stop();  // before the message: who reads it may count on the abort
  ClearProgress();
  err_ << texts_.interrupted << '\n';
}

void TerminalHost::Stop() {
  // Set before the callback, so that an interrupt check made from inside it does not stop the run
  // again.
  stopped_ = true;
  if (onInterrupt_) onInterrupt_();
}

void TerminalHost::ShowMessage(const std::string& text) {
  if (text == kFinishedMessage) return;  // the summary says how the run ended
  ClearProgress();
  err_ << ShownMessage(texts_, text) << '\n';
}

void TerminalHost::OutputRefused(const std::filesystem::path& output, const std::filesystem::path& realFolder) {
  ClearProgress();
  err_ << fmt::format(fmt::runtime(texts_.refusedOutput), TerminalText(output.string()),
                      TerminalText(realFolder.string()))
       << '\n';
}

void TerminalHost::OutputNameRefused(const std::filesystem::path& output, const std::filesystem::path& name,
                                     platform::NameTrouble trouble) {
  const char* why = trouble == platform::NameTrouble::DeviceName           ? texts_.nameIsDevice
                    : trouble == platform::NameTrouble::TrailingDotOrSpace ? texts_.nameEndsInDot
                                                                           : texts_.nameHasBadCharacter;
  ClearProgress();
  err_ << fmt::format(fmt::runtime(texts_.refusedName), TerminalText(output.string()), TerminalText(name.string()),
                      why)
       << '\n';
}

bool TerminalHost::AskOkCancel(const std::string& text) {
  if (settings_.yes) return true;
  ClearProgress();
  const std::string shown = ShownMessage(texts_, text);
  if (!settings_.canAsk) {
    err_ << shown << '\n' << texts_.notATerminal << '\n';
    return false;
  }
  err_ << shown << texts_.askSuffix << std::flush;
  std::string answer;
  // End of input counts as a no, as does any answer not listed exactly, such as "Yes" or "y" with
  // a space after it.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "ok" || answer == "OK";
}

void TerminalHost::RunStarting(const NumericSettings& texts) {
  (void)texts;
  if (rows_ != nullptr) Printed(rows_->Header());
}

void TerminalHost::RowStarting(int row, int rowCount) {
  (void)rowCount;
  lastStarted_ = row;
}

void TerminalHost::RowOnLane(int row, int lane) {
  if (meter_) meter_->RowOnLane(row, lane);
}

void TerminalHost::RowChanged(int row) {
  // A row counts once, and only when its result cell is filled; earlier changes to it pass without
  // effect.
  if (list_ == nullptr || done_[row] || list_->rows[row].cells[kColResult].empty()) return;
  done_[row] = true;
  if (meter_) meter_->RowDone(row);
  // Prints the unbroken stretch of done rows. If row 2 finishes first, nothing is printed; row 0
  // then prints itself, and row 1 prints 1 and 2.
  while (nextToPrint_ < list_->RowCount() && done_[nextToPrint_]) {
    ClearProgress();
    if (!outputClosed_ && rows_ != nullptr) Printed(rows_->Row(nextToPrint_));
    ++nextToPrint_;
  }
  DrawProgress(true);  // the count has moved: shown at once, however soon
}

void TerminalHost::PrintRemainingRows() {
  ClearProgress();
  // Goes on from where `RowChanged` stopped and ignores `done_`, so unfinished rows are printed
  // too.
  for (; list_ != nullptr && nextToPrint_ < list_->RowCount(); ++nextToPrint_) {
    if (!outputClosed_ && rows_ != nullptr) Printed(rows_->Row(nextToPrint_));
  }
}

void TerminalHost::Printed(bool ok) {
  if (ok || outputClosed_) return;
  outputClosed_ = true;
  // After an interrupt the abort has already been asked for, so only the closed output is noted.
  if (!stopped_) Stop();
}

void TerminalHost::DrawProgress(bool always) {
  if (!settings_.showProgress || meter_ == nullptr || list_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - lastDraw_ < kDrawInterval) return;
  // Forced draws move this time too, which puts off the next timed one.
  lastDraw_ = now;
  std::string line = meter_->Line(
      texts_, [this](int lane) { return lanes_[lane]->state.progressPercent.load(); }, now);
  if (lastStarted_ >= 0 && lastStarted_ < list_->RowCount()) {
    const FileRow& row = list_->rows[lastStarted_];
    line += "  " + TerminalText(row.cells[kColSubfolder] + row.cells[kColName]);
  }
  // One column short of the width: a line that fills it would wrap on some terminals.
  const int width = StderrColumns() - 1;
  line = FitEnd(line, width);
  if (settings_.escapes) {
    err_ << "\r\x1b[K" << line << std::flush;
  } else {
    // A console without escape sequences: the line is written over with
    // spaces where the last one was longer.
    const auto shown = static_cast<std::size_t>(DisplayWidth(line));
    // A line of 64 columns after one of 70 gets 6 spaces. The comparison comes first because the
    // widths are unsigned and the difference would wrap.
    err_ << '\r' << line << std::string(shownWidth_ > shown ? shownWidth_ - shown : 0, ' ') << std::flush;
    shownWidth_ = shown;
  }
  lineShown_ = true;
}

void TerminalHost::ClearProgress() {
  if (!lineShown_) return;
  if (settings_.escapes) {
    err_ << "\r\x1b[K" << std::flush;
  } else {
    err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
  }
  lineShown_ = false;
}

}  // namespace tarvel::cli
