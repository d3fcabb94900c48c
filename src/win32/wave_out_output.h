#pragma once
// The sound device on the system's wave-audio output (waveOut). A file is
// checked by the WAV reader's chunk rules (16-bit PCM, any rate and channel
// count the device accepts) and fed to the device from a thread of its own,
// a few short buffers ahead, so memory does not grow with the file's length.
//
// Thread contract: every call on one thread (the UI thread). The feeder
// thread reads the file and hands buffers to the device; it shares with
// the caller only the stop request and the position, both atomic, and the
// end-of-play notification, posted exactly once per accepted play.

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "player/pcm_file.h"
#include "player/playback_device.h"

namespace tarvel::win32 {

// The wave-audio calls the output makes: the system's, or a test's device
// that plays at a pace the test sets (Wine's devices take sound as fast as
// it comes).
struct WaveOutCalls {
  decltype(&::waveOutOpen) open = ::waveOutOpen;
  decltype(&::waveOutClose) close = ::waveOutClose;
  decltype(&::waveOutPrepareHeader) prepare = ::waveOutPrepareHeader;
  decltype(&::waveOutUnprepareHeader) unprepare = ::waveOutUnprepareHeader;
  decltype(&::waveOutWrite) write = ::waveOutWrite;
  decltype(&::waveOutReset) reset = ::waveOutReset;
  decltype(&::waveOutGetPosition) position = ::waveOutGetPosition;
};

class WaveOutOutput final : public AudioOutput {
 public:
  // `postEndOfPlay` hands the end-of-play notification to the UI thread
  // (a posted window message); called from the feeder thread, or from Stop.
  explicit WaveOutOutput(std::function<void()> postEndOfPlay, WaveOutCalls calls = {});
  ~WaveOutOutput() override;
  WaveOutOutput(const WaveOutOutput&) = delete;
  WaveOutOutput& operator=(const WaveOutOutput&) = delete;

  int Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) override;
  int Play(std::uint32_t fromMs) override;
  int Stop() override;
  void Close() override;
  std::uint32_t PositionMs() const override;

 private:
  static constexpr int kBuffers = 4;
  struct Buffer {
    WAVEHDR header{};
    std::vector<std::uint8_t> bytes;
  };

  void Feed();
  // Reads the next frames into `buffer` and writes it to the device; false
  // when nothing is left.
  bool Queue(Buffer& buffer);
  // Ends the feeder thread and takes every buffer back from the device.
  void Halt();

  std::function<void()> postEndOfPlay_;
  WaveOutCalls system_;
  HWAVEOUT device_ = nullptr;
  HANDLE wake_ = nullptr;  // signalled by the device at each finished buffer
  PcmFile pcm_;
  std::int64_t nextFrame_ = 0;  // the feeder's alone while it runs
  std::int64_t startFrame_ = 0;
  std::array<Buffer, kBuffers> buffers_;
  std::thread feeder_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> endPosted_{true};
  std::atomic<std::int64_t> handedFrames_{0};
};

}  // namespace tarvel::win32
