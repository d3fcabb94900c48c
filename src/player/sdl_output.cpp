#define SDL_MAIN_HANDLED
#include "player/sdl_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>


namespace tarvel {
namespace {

// The output's own error codes.
enum : int {
  kNoSound = 1,       // SDL's audio could not start
  kNotPlayable = 2,   // not a 16-bit PCM WAV file
  kNoDevice = 3,      // no device takes this format
  kOutOfRange = 4,    // a start beyond the end
  kNotOpen = 5,
};

// About 46 ms at 44.1 kHz: small enough for a prompt stop, large enough
// that a slow disk read does not starve the device.
constexpr std::uint16_t kDeviceFrames = 2048;

}  // namespace

SdlOutput::SdlOutput(std::function<void()> postEndOfPlay) : postEndOfPlay_(std::move(postEndOfPlay)) {}

SdlOutput::~SdlOutput() {
  Close();
  if (sdlReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlOutput::OpenDeviceFor(std::uint32_t rate, std::uint16_t channels) {
  if (!sdlReady_) {
    SDL_SetMainReady();
    // SDL would otherwise turn SIGINT and SIGTERM into events nobody reads,
    // and the window could no longer be ended by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdlReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!sdlReady_) return kNoSound;
  }
  if (rate > std::uint32_t(std::numeric_limits<int>::max()) || channels > 255) return kNoDevice;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(channels);
  want.samples = kDeviceFrames;
  want.callback = &SdlOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device_ == 0 ? kNoDevice : 0;
}

int SdlOutput::Open(const std::filesystem::path& path, std::optional<double> gain, std::uint32_t& lengthMs) {
  Close();
  if (!pcm_.Open(path, gain)) return kNotPlayable;
  if (const int code = OpenDeviceFor(pcm_.Rate(), pcm_.Channels()); code != 0) {
    pcm_.Close();
    return code;
  }
  nextFrame_ = 0;
  handedFrames_.store(0);
  playing_ = false;
  endPosted_ = false;
  lengthMs = pcm_.FramesToMs(pcm_.FrameCount());
  return 0;
}

int SdlOutput::Play(std::uint32_t fromMs) {
  if (device_ == 0) return kNotOpen;
  const std::int64_t start = pcm_.MsToFrames(fromMs);
  if (start > pcm_.FrameCount()) return kOutOfRange;
  SDL_LockAudioDevice(device_);
  nextFrame_ = start;
  handedFrames_.store(start);
  playing_ = true;
  endPosted_ = false;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
  return 0;
}

int SdlOutput::Stop() {
  if (device_ == 0) return kNotOpen;
  SDL_LockAudioDevice(device_);
  const bool post = playing_ && !endPosted_;
  playing_ = false;
  endPosted_ = true;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 1);
  if (post) postEndOfPlay_();
  return 0;
}

void SdlOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the sound thread
  device_ = 0;
  pcm_.Close();
  playing_ = false;
}

std::uint32_t SdlOutput::PositionMs() const { return pcm_.FramesToMs(handedFrames_.load()); }

void SdlOutput::Callback(void* self, std::uint8_t* stream, int length) {
  static_cast<SdlOutput*>(self)->Fill(stream, length);
}

// Hands out the next frames, and silence after them. The first call that
// finds nothing left posts the end of the play: by then the last frames
// have gone to the device.
void SdlOutput::Fill(std::uint8_t* stream, std::int64_t length) {
  std::int64_t filled = 0;
  if (playing_ && !endPosted_) {
    const std::int64_t frames = std::min(length / pcm_.FrameBytes(), pcm_.FrameCount() - nextFrame_);
    if (frames > 0) {
      const std::int64_t whole = pcm_.Read(nextFrame_, frames, stream);
      filled = whole * pcm_.FrameBytes();
      nextFrame_ += whole;
      handedFrames_.store(nextFrame_);
    } else {
      endPosted_ = true;
      postEndOfPlay_();
    }
  }
  std::memset(stream + filled, 0, std::size_t(length - filled));
}

}  // namespace tarvel
