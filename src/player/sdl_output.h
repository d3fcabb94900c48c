#pragma once
// The sound device on SDL2 audio. A file is checked by the WAV reader's
// chunk rules (16-bit PCM, any rate and channel count SDL can open a device
// for) and read piece by piece as the device asks for it, so memory does
// not grow with the file's length. The device is opened in the file's own
// format; where the hardware differs, SDL converts.
//
// Without a usable sound device (a server, CI) every Open fails, at once.
//
// Thread contract: every call on one thread (the UI thread). SDL's sound
// thread runs the callback; it shares the play state with the caller only
// under SDL's device lock, and the position through an atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "player/pcm_file.h"
#include "player/playback_device.h"

namespace tarvel {

class SdlOutput final : public AudioOutput {
 public:
  // `postEndOfPlay` hands the end-of-play notification to the UI thread as
  // a queued call; it is called from SDL's sound thread, or from Stop.
  explicit SdlOutput(std::function<void()> postEndOfPlay);
  ~SdlOutput() override;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  int Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) override;
  int Play(std::uint32_t fromMs) override;
  int Stop() override;
  void Close() override;
  std::uint32_t PositionMs() const override;

 private:
  static void Callback(void* self, std::uint8_t* stream, int length);
  void Fill(std::uint8_t* stream, std::int64_t length);
  int OpenDeviceFor(std::uint32_t rate, std::uint16_t channels);

  std::function<void()> postEndOfPlay_;
  bool sdlReady_ = false;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = none
  // Shared with the sound thread; the caller writes them with the device
  // locked (or while it is closed).
  PcmFile pcm_;
  std::int64_t nextFrame_ = 0;
  bool playing_ = false;     // started and not stopped
  bool endPosted_ = false;   // this play's notification is on its way
  std::atomic<std::int64_t> handedFrames_{0};
};

}  // namespace tarvel
