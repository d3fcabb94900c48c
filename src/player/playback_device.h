#pragma once
// The one playback device: a WAV file opened, played from a position,
// stopped and closed, with positions in milliseconds and the slider's
// 0..300 scale. The sound itself comes from an AudioOutput (SDL in the
// program, a fake in tests); this layer keeps the rules around it: the
// playing flag, the wait for a stopped play's notification, the slider
// arithmetic.
//
// Thread contract: every call on the UI thread. An AudioOutput posts its
// end-of-play notification from any thread; the window delivers it on the
// UI thread, where the player's handler first offers it to AcknowledgeStop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "jobs/job_state.h"

namespace tarvel {

inline constexpr int kSliderMax = 300;

// The platform's playback facility. Error codes are the output's own; only
// 0 means success.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens `path` (closing what was open). `gain`, when given, scales every
  // sample on its way out. On success sets `lengthMs`.
  virtual int Open(const std::filesystem::path& path, std::optional<double> gain,
                   std::uint32_t& lengthMs) = 0;
  // Plays the open file from `fromMs` to its end. Every accepted play posts
  // exactly one end-of-play notification: when the file has been handed out,
  // or when Stop interrupts it, whichever comes first.
  virtual int Play(std::uint32_t fromMs) = 0;
  // Interrupts a play; the file stays open.
  virtual int Stop() = 0;
  virtual void Close() = 0;
  // The position reached: what has been handed to the sound device.
  virtual std::uint32_t PositionMs() const = 0;
};

class PlaybackDevice {
 public:
  explicit PlaybackDevice(AudioOutput& output) : output_(output) {}

  // As if no file was ever opened (window start-up).
  void Reset();

  // kFailed when the output cannot open the file (then TrackLengthMs is 0).
  ResultCode OpenDevice(const std::filesystem::path& path, std::optional<double> gain = std::nullopt);
  void CloseDevice();
  // kFailed when no file was ever opened or the output cannot play.
  ResultCode StartPlay(std::uint32_t fromMs);
  // Stops a play and waits, pumping events with `pumpOne`, until its
  // notification has been acknowledged. Returns at once when nothing plays.
  void StopDevice(const std::function<void()>& pumpOne);
  bool IsPlaying() const { return playing_; }
  // The first step of the end-of-play handler: true when the notification
  // is the one a stop waits for, which is then consumed.
  bool AcknowledgeStop();

  // Position scaled to 0..300; 0 when nothing plays or the length is 0.
  int PositionToSlider() const;
  // The position a slider value stands for, at most the length.
  std::uint32_t SliderToPosition(int value) const;
  std::uint32_t TrackLengthMs() const { return trackLengthMs_; }

 private:
  AudioOutput& output_;
  bool everOpened_ = false;
  bool playing_ = false;
  bool stopPending_ = false;
  // A notification of an accepted play has not arrived yet; a stop waits
  // only for one that will come.
  bool notificationDue_ = false;
  std::uint32_t trackLengthMs_ = 0;
};

}  // namespace tarvel
