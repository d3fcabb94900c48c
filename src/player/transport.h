#pragma once
// The transport: play, stop, skip, back, a double click on a row, the
// position slider, the end-of-play notification and the player's share of
// the two one-second timers, over the play queue and the playback device.
//
// Everything runs on the UI thread, but stopping, the play loops and the
// queue's moves pump events, so any handler may be entered from inside
// another. The guards make a nested call return at once: transportBusy for
// the handlers (an end-of-play arriving inside one does not start a second
// play loop), playerBusy for Play and PlayStop, notifyBusy for the
// end-of-play handler.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "filelist/file_row.h"
#include "jobs/auto_play.h"
#include "jobs/job_state.h"
#include "player/play_queue.h"
#include "player/playback_device.h"
#include "player/player_window.h"

namespace tarvel {

inline constexpr const char* kPlayingText = "再生中";

class Transport final : private QueueWorld {
 public:
  // All four outlive the transport. `jobs` gives the batch-active flag.
  Transport(FileList& list, const JobState& jobs, PlaybackDevice& device, PlayerWindow& window);

  PlayQueue& Queue() { return queue_; }
  const PlayQueue& Queue() const { return queue_; }
  // Inputs play at their output's level (the row's input and output [dB] cells).
  void SetMatchLevels(bool on) { matchLevels_ = on; }

  // Window start-up: device not open, no play folder, blinking reset,
  // source 0.
  void Reset();

  // Play_num_updwn on the queue's own source; with showControls the window
  // gets the controls. Returns the end flag.
  bool Play_num_updwn(int step, bool showControls);
  // Play_num_updwn(0, PlaySource, 1).
  void ShowControls() { Play_num_updwn(0, true); }
  // From the three play boxes, which it may turn off.
  void SelectPlaySource(PlayChoice& choice);
  // Converted range empty (and, when asked, the position back on row 0):
  // after the list was rebuilt, shuffled or pruned.
  void ResetQueue(bool playRowToo);

  int Play();
  void PlayStop(bool stopDevice);

  void OnBnClickedPlaystop();
  void OnBnClickedPlay();
  void OnBnClickedPlaySkip();
  void OnBnClickedPlayBack();
  void OnMciNotify();
  void OnListDblclk();
  void OnSliderScroll(int value);
  void OnSliderReleased();
  void OnProgressTimer();
  void OnBlinkTimer();

  bool PlayerBusy() const { return queue_.playerBusy; }
  bool TransportBusy() const { return queue_.transportBusy; }
  bool ContinuousPlay() const { return queue_.continuousPlay; }
  bool IsPlaying() const { return device_.IsPlaying(); }

  // For the batch run. Its start: position on row 0, continuous playback
  // off, converted range empty, converting row 0.
  void BatchStarting();
  // The output path is the file playing now.
  bool IsPlayingFile(const std::filesystem::path& path) const;
  // A row has its result: it joins the converted range (and starts it when
  // `firstRead`); with automatic play on, playing starts by itself after
  // the first row read (kFirstRead) and continues on the newest row
  // when continuous playback has run out; then the controls.
  void RowConverted(int row, bool firstRead, bool autoPlay, AutoPlayState& autoPlayState);
  // The row being converted, whose name cell the blink timer blinks.
  void SetConvertRow(int row) { queue_.convertRow = row; }
  // The batch run put the resting image back on the converting row.
  void ConvertMarkCleared() { queue_.convertMarkShown = false; }
  // The list was rebuilt: no row shows a playing image.
  void PlayMarkCleared() { queue_.playMarkShown = false; }

 private:
  // QueueWorld
  const FileList& List() const override { return list_; }
  bool BatchActive() const override { return jobs_.batchActive.load(); }
  bool Playing() const override { return device_.IsPlaying(); }
  void PumpOne() override { window_.PumpOne(); }

  bool BeginHandler();
  void EndHandler();
  void PlayLoop(int step);
  std::optional<double> MatchGain() const;
  void SetPlayImages(int image);

  FileList& list_;
  const JobState& jobs_;
  PlaybackDevice& device_;
  PlayerWindow& window_;
  PlayQueue queue_;
  bool matchLevels_ = false;
};

}  // namespace tarvel
