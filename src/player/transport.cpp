/*
 * Drives playback: clicks, the slider, the timers and the end-of-play notification become moves on
 * the play queue, calls on the playback device and updates of the window. A button handler enters
 * through BeginHandler, stops or starts through PlayStop and PlayLoop, and leaves with the
 * controls refreshed. The double click, the slider release and the notification reuse those button
 * handlers instead of starting the device themselves. All of them share queue_, whose busy flags
 * matter because pumping events can enter one handler from inside another.
 */
#include "player/transport.h"

#include "filelist/folder_scan.h"
#include "player/level_match.h"

namespace tarvel {

Transport::Transport(FileList& list, const JobState& jobs, PlaybackDevice& device, PlayerWindow& window)
    : list_(list), jobs_(jobs), device_(device), window_(window) {}

void Transport::Reset() {
  device_.Reset();
  queue_.playFolder.clear();
  queue_.convertBlinkPhase = 0;
  queue_.playSource = kConvertedOutput;
}

bool Transport::Play_num_updwn(int step, bool showControls) {
  // The standing controls change before a move that pumps events.
  if (showControls && step != 0) window_.ShowControls(StandingControls(queue_, *this));
  // The qualified name reaches the free function that works on the queue; unqualified, the call
  // would find this member instead.
  const QueueMove move = tarvel::Play_num_updwn(queue_, *this, step, queue_.playSource);
  if (showControls) window_.ShowControls(move.controls);
  return move.end;
}

void Transport::SelectPlaySource(PlayChoice& choice) {
  ChoosePlaySource(queue_, choice, list_);
  window_.ShowPlayChoice(choice);
  Play_num_updwn(0, true);
}

void Transport::ResetQueue(bool playRowToo) {
  queue_.convertedFirst = 0;
  // A last row below the first means an empty range; 0 and 0 would already stand for row 0.
  queue_.convertedLast = -1;
  if (playRowToo) queue_.playRow = 0;
}

std::optional<double> Transport::MatchGain() const {
  if (!matchLevels_ || queue_.playSide != kSideInput) return std::nullopt;
  return LevelMatchGain(CellText(list_, queue_.playRow, kColInputDb),
                        CellText(list_, queue_.playRow, kColOutputDb));
}

// kDone also covers the cases where nothing new is started, the queue's end and a device already
// playing, so PlayLoop stops there and does not try another row. kFailed means a busy player or a
// file that would not play.
int Transport::Play() {
  PlayQueue& q = queue_;
  if (q.playerBusy) return kFailed;
  q.playerBusy = true;
  if (Play_num_updwn(0, false) || device_.IsPlaying()) {
    q.playerBusy = false;
    return kDone;
  }
  q.continuousPlay = true;
  const int r = q.playRow;
  const std::string& name = CellText(list_, r, kColName);
  // The subfolder cell and the name are joined without a separator, so the cell must bring its
  // own: "a/" and "b.wav" give a/b.wav under the play folder.
  q.playPath = q.playFolder.empty()
                   ? std::filesystem::path()
                   : q.playFolder / PathFromUtf8(CellText(list_, r, kColSubfolder) + name);
  window_.SetPlayText(name);
  // Without a folder the path would name a file relative to wherever the
  // program was started: nothing is played.
  if (q.playPath.empty() || device_.OpenDevice(q.playPath, MatchGain()) != 0 ||
      device_.StartPlay(q.startPositionMs) != 0) {
    // Must be cleared before PlayStop, which returns at once while it is set and would leave the
    // device and the window as they are.
    q.playerBusy = false;
    PlayStop(true);
    return kFailed;
  }
  Play_num_updwn(0, false);
  window_.SetPlayState(kPlayingText);
  window_.SelectPlayRow(q.playRow);
  window_.UpdateData();
  q.playerBusy = false;
  return kDone;
}

void Transport::SetPlayImages(int image) {
  const int r = queue_.playRow;
  // playRow can lie outside the list, for instance on row 0 of an empty one. Both images are set
  // whichever side played, so a rest also covers a side changed since the last blink.
  if (r < 0 || r >= list_.RowCount()) return;
  FileRow& row = list_.rows[static_cast<std::size_t>(r)];
  row.outputImage = image;
  row.inputImage = image;
  window_.RowImagesChanged(r);
}

void Transport::PlayStop(bool stopDevice) {
  PlayQueue& q = queue_;
  // A busy player means the stop is dropped, not postponed.
  if (q.playerBusy) return;
  q.playerBusy = true;
  window_.ClearPlayRow(q.playRow);
  window_.SetPlayState("");
  // The callback lets events be handled during the stop, so a nested Play or PlayStop can arrive
  // here; playerBusy turns both away until the device is closed and the row is at rest.
  if (stopDevice) device_.StopDevice([this] { window_.PumpOne(); });
  device_.CloseDevice();
  SetPlayImages(kImageRest);
  q.playMarkShown = false;
  // While the slider is held its position belongs to the user, and OnSliderReleased relies on it
  // staying put through the stop.
  if (!q.sliderDragging) window_.SetSlider(0);
  Play_num_updwn(0, false);
  window_.UpdateData();
  q.playerBusy = false;
}

// After false the caller must return without EndHandler, which would clear the flag of the handler
// still running further up the stack.
bool Transport::BeginHandler() {
  if (queue_.transportBusy) return false;
  queue_.transportBusy = true;
  window_.DisableTransportButtons();
  return true;
}

void Transport::EndHandler() {
  // transportBusy is still set here, so a handler entered while the controls are refreshed returns
  // at once.
  Play_num_updwn(0, true);
  queue_.transportBusy = false;
}

// A file that cannot be played is passed over: the next one in the
// direction of travel is tried, from the same start position.
void Transport::PlayLoop(int step) {
  for (;;) {
    // Play turns continuousPlay on before it tries a file. Finding it off after a failure means
    // that Play was refused as busy or that something turned it off since, and the search ends.
    if (Play() == kDone || !queue_.continuousPlay) return;
    if (Play_num_updwn(step, false)) {
      // Running out forwards ends continuous playback and rewinds the start position; running out
      // backwards leaves both as they are.
      if (step == 1) {
        queue_.startPositionMs = 0;
        queue_.continuousPlay = false;
      }
      return;
    }
    // Keeps the window answering while a long run of unplayable files is passed over.
    window_.PumpOne();
  }
}

void Transport::OnBnClickedPlaystop() {
  if (!BeginHandler()) return;
  PlayStop(true);
  queue_.startPositionMs = 0;
  queue_.continuousPlay = false;
  EndHandler();
}

void Transport::OnBnClickedPlay() {
  if (!BeginHandler()) return;
  PlayLoop(1);
  EndHandler();
}

void Transport::OnBnClickedPlaySkip() {
  if (!BeginHandler()) return;
  PlayStop(true);
  // With no next row the play stays stopped and continuousPlay keeps its value, unlike after the
  // stop button.
  if (Play_num_updwn(1, false)) {
    queue_.transportBusy = false;
    queue_.startPositionMs = 0;
    Play_num_updwn(0, true);
    return;
  }
  queue_.startPositionMs = 0;
  PlayLoop(1);
  EndHandler();
}

void Transport::OnBnClickedPlayBack() {
  if (!BeginHandler()) return;
  PlayStop(true);
  queue_.startPositionMs = 0;
  Play_num_updwn(-1, false);  // a replay of the first position needs no end flag
  PlayLoop(-1);
  EndHandler();
}

void Transport::OnMciNotify() {
  // An acknowledged stop was asked for by the program, so its notification must not move the queue
  // on as a finished file does.
  if (device_.AcknowledgeStop()) return;
  PlayStop(false);
  // A notification nested in the restart below still gets its PlayStop but does not advance the
  // queue a second time.
  if (queue_.notifyBusy) return;
  queue_.notifyBusy = true;
  // When the queue runs out here, continuous playback stays on: a batch
  // run's automatic play starts it again on the next converted row.
  if (queue_.continuousPlay && !Play_num_updwn(1, true)) {
    queue_.startPositionMs = 0;
    OnBnClickedPlay();
  }
  queue_.notifyBusy = false;
}

void Transport::OnListDblclk() {
  if (queue_.transportBusy) return;
  window_.EnableList(false);
  const std::int8_t source = queue_.playSource;
  const bool refused = source == kNoSource ||
                       ((source == kConvertedOutput || source == kConvertedPairs) && !queue_.continuousPlay);
  // Read before PlayStop, which takes the selection from the playing row: a double click on that
  // row could otherwise find -1.
  const int row = window_.FirstSelectedRow();
  if (row >= 0 && !refused) {
    PlayStop(true);
    Play_num_updwn(0, false);
    // Set only after PlayStop, which clears the selection and images of the row playRow still
    // names.
    queue_.playRow = row;
    queue_.startPositionMs = 0;
    OnBnClickedPlay();
  }
  window_.EnableList(true);
}

// Every scroll, by mouse or keyboard, marks the slider as held; only a
// mouse release seeks and lets it go, so after a keyboard move the slider
// stops following the play until it is next released.
void Transport::OnSliderScroll(int value) {
  queue_.sliderDragging = true;
  queue_.seekTargetMs = device_.SliderToPosition(value);
}

void Transport::OnSliderReleased() {
  window_.DisableSlider();
  OnBnClickedPlaystop();
  // Has to come between the two calls, because the stop handler zeroes the start position. With a
  // target of 30000 it goes to 0, then to 30000, and play starts there.
  queue_.startPositionMs = queue_.seekTargetMs;
  OnBnClickedPlay();
  queue_.sliderDragging = false;
}

void Transport::OnProgressTimer() {
  if (!device_.IsPlaying() || queue_.sliderDragging) return;
  window_.SetSlider(device_.PositionToSlider());
  window_.UpdateData();
}

void Transport::OnBlinkTimer() {
  PlayQueue& q = queue_;
  const int r = q.playRow;
  if (device_.IsPlaying()) {
    // The phase alternates 1, 0, 1, so the image goes B, A, B on successive ticks.
    q.playBlinkPhase = static_cast<std::int8_t>((q.playBlinkPhase + 1) % 2);
    const int image = q.playBlinkPhase == 1 ? kImagePlayB : kImagePlayA;
    if (r >= 0 && r < list_.RowCount()) {
      FileRow& row = list_.rows[static_cast<std::size_t>(r)];
      (q.playSide == kSideOutput ? row.outputImage : row.inputImage) = image;
      window_.RowImagesChanged(r);
    }
    q.playMarkShown = true;
    window_.UpdateData();
  } else if (q.playMarkShown) {
    // Runs on the first tick after the play ended without PlayStop clearing the mark; later ticks
    // find the mark off and leave the row alone.
    SetPlayImages(kImageRest);
    q.playMarkShown = false;
  }

  const int c = q.convertRow;
  const bool rowExists = c >= 0 && c < list_.RowCount();
  if (jobs_.batchActive.load()) {
    q.convertBlinkPhase = static_cast<std::int8_t>((q.convertBlinkPhase + 1) % 2);
    if (rowExists) {
      list_.rows[static_cast<std::size_t>(c)].nameImage = q.convertBlinkPhase == 1 ? kImageConvertB : kImageConvertA;
      window_.RowImagesChanged(c);
    }
    window_.UpdateData();
    q.convertMarkShown = true;
  } else if (q.convertMarkShown) {
    if (rowExists) {
      list_.rows[static_cast<std::size_t>(c)].nameImage = kImageRest;
      window_.RowImagesChanged(c);
    }
    q.convertMarkShown = false;
  }
}

void Transport::BatchStarting() {
  queue_.playRow = 0;
  queue_.continuousPlay = false;
  queue_.convertedLast = -1;
  queue_.convertRow = 0;
  queue_.convertedFirst = 0;
}

bool Transport::IsPlayingFile(const std::filesystem::path& path) const {
  // The paths are compared as text, so the caller must spell the path as Play builds it. playPath
  // outlives a stop, hence the second test.
  return path.native() == queue_.playPath.native() && device_.IsPlaying();
}

void Transport::RowConverted(int row, bool firstRead, bool autoPlay, AutoPlayState& autoPlayState) {
  PlayQueue& q = queue_;
  q.convertedLast = row;
  if (firstRead) q.convertedFirst = row;
  // After the first automatic start, only continuousPlay allows another one. It stays on when
  // OnMciNotify runs out of rows, and the stop button turns it off, so a user's stop is not undone
  // by the next converted row.
  if (!device_.IsPlaying() && autoPlay && (autoPlayState == AutoPlayState::kFirstRead || q.continuousPlay)) {
    autoPlayState = AutoPlayState::kStarted;
    // Playback jumps to the newest row but never back: with playRow 2 and row 5 just converted it
    // plays row 5, with playRow 7 it starts nothing.
    if (q.playRow <= q.convertedLast) {
      q.playRow = q.convertedLast;
      q.startPositionMs = 0;
      OnBnClickedPlay();
    }
  }
  ShowControls();
}

}  // namespace tarvel
