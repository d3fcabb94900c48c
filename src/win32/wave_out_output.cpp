#include "win32/wave_out_output.h"

#include <algorithm>


namespace tarvel::win32 {
namespace {

// The output's own error codes beside the device's MMSYSERR values.
enum : int {
  kNotPlayable = 1001,  // not a 16-bit PCM WAV file
  kOutOfRange = 1002,   // a start beyond the end
  kNotOpen = 1003,
  kNoThread = 1004,
};

// About 93 ms at 44.1 kHz each: four of them keep a slow disk from
// starving the device, and a stop is still prompt.
constexpr std::int64_t kBufferFrames = 4096;

// The device sets a buffer's flags from its own thread.
DWORD FlagsOf(const WAVEHDR& header) { return *static_cast<const volatile DWORD*>(&header.dwFlags); }

}  // namespace

WaveOutOutput::WaveOutOutput(std::function<void()> postEndOfPlay, WaveOutCalls calls)
    : postEndOfPlay_(std::move(postEndOfPlay)), system_(calls), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

WaveOutOutput::~WaveOutOutput() {
  Close();
  if (wake_ != nullptr) CloseHandle(wake_);
}

int WaveOutOutput::Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) {
  Close();
  if (!pcm_.Open(path, gain)) return kNotPlayable;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = pcm_.Channels();
  format.nSamplesPerSec = pcm_.Rate();
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(pcm_.FrameBytes());
  format.nAvgBytesPerSec = pcm_.Rate() * format.nBlockAlign;
  const MMRESULT opened =
      system_.open(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wake_), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    device_ = nullptr;
    pcm_.Close();
    return static_cast<int>(opened);
  }
  nextFrame_ = 0;
  startFrame_ = 0;
  handedFrames_.store(0);
  endPosted_.store(true);
  for (Buffer& buffer : buffers_) buffer.bytes.resize(std::size_t(kBufferFrames * pcm_.FrameBytes()));
  lengthMs = pcm_.FramesToMs(pcm_.FrameCount());
  return 0;
}

int WaveOutOutput::Play(std::uint32_t fromMs) {
  if (device_ == nullptr) return kNotOpen;
  const std::int64_t start = pcm_.MsToFrames(fromMs);
  if (start > pcm_.FrameCount()) return kOutOfRange;
  Halt();
  nextFrame_ = start;
  startFrame_ = start;
  handedFrames_.store(start);
  stopRequested_.store(false);
  endPosted_.store(false);
  try {
    feeder_ = std::thread([this] { Feed(); });
  } catch (const std::system_error&) {
    endPosted_.store(true);
    return kNoThread;
  }
  return 0;
}

int WaveOutOutput::Stop() {
  if (device_ == nullptr) return kNotOpen;
  Halt();
  if (!endPosted_.exchange(true)) postEndOfPlay_();
  return 0;
}

void WaveOutOutput::Close() {
  if (device_ == nullptr) return;
  Halt();
  endPosted_.store(true);
  system_.close(device_);
  device_ = nullptr;
  pcm_.Close();
}

std::uint32_t WaveOutOutput::PositionMs() const {
  std::int64_t frames = handedFrames_.load();
  // What the device has played, where it says so: the frames handed out
  // run up to four buffers ahead of the sound.
  MMTIME played{};
  played.wType = TIME_SAMPLES;
  if (device_ != nullptr && system_.position(device_, &played, sizeof played) == MMSYSERR_NOERROR &&
      played.wType == TIME_SAMPLES) {
    frames = std::min(frames, startFrame_ + std::int64_t(played.u.sample));
  }
  return pcm_.FramesToMs(frames);
}

bool WaveOutOutput::Queue(Buffer& buffer) {
  const std::int64_t whole = pcm_.Read(nextFrame_, kBufferFrames, buffer.bytes.data());
  if (whole == 0) return false;
  const std::size_t bytes = std::size_t(whole * pcm_.FrameBytes());
  buffer.header = WAVEHDR{};
  buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.bytes.data());
  buffer.header.dwBufferLength = DWORD(bytes);
  if (system_.prepare(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR) return false;
  if (system_.write(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR) {
    system_.unprepare(device_, &buffer.header, sizeof buffer.header);
    buffer.header = WAVEHDR{};
    return false;
  }
  nextFrame_ += whole;
  handedFrames_.store(nextFrame_);
  return true;
}

// Keeps every buffer queued until the file is handed out, then waits for
// the device to finish the last of them and posts the end of the play.
void WaveOutOutput::Feed() {
  for (Buffer& buffer : buffers_) {
    if (!Queue(buffer)) break;
  }
  for (;;) {
    bool queued = false;
    for (Buffer& buffer : buffers_) {
      if (FlagsOf(buffer.header) & WHDR_PREPARED) {
        if (!(FlagsOf(buffer.header) & WHDR_DONE)) {
          queued = true;
          continue;
        }
        system_.unprepare(device_, &buffer.header, sizeof buffer.header);
        buffer.header = WAVEHDR{};
      }
      if (!stopRequested_.load() && Queue(buffer)) queued = true;
    }
    if (stopRequested_.load()) return;
    if (!queued) break;
    WaitForSingleObject(wake_, INFINITE);
  }
  if (!endPosted_.exchange(true)) postEndOfPlay_();
}

void WaveOutOutput::Halt() {
  if (feeder_.joinable()) {
    stopRequested_.store(true);
    SetEvent(wake_);
    feeder_.join();
  }
  system_.reset(device_);  // every queued buffer comes back done
  for (Buffer& buffer : buffers_) {
    if (buffer.header.dwFlags & WHDR_PREPARED) system_.unprepare(device_, &buffer.header, sizeof buffer.header);
    buffer.header = WAVEHDR{};
  }
  ResetEvent(wake_);
}

}  // namespace tarvel::win32
