#define SDL_MAIN_HANDLED
#include "player/sdl_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "player/level_match.h"
#include "wav/wave_layout.h"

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

bool Playable(const WaveFormat& f) {
  return f.formatTag == 1 && f.bitsPerSample == 16 && f.channels > 0 && f.sampleRate > 0 &&
         f.blockAlign == f.channels * 2u;
}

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
  WaveLayout layout;
  if (!file_.Open(path) || !FindWaveLayout(file_, layout) || !Playable(layout.format)) {
    file_.Close();
    return kNotPlayable;
  }
  const WaveFormat& f = layout.format;
  if (const int code = OpenDeviceFor(f.sampleRate, f.channels); code != 0) {
    file_.Close();
    return code;
  }
  dataOffset_ = layout.dataOffset;
  frameBytes_ = f.blockAlign;
  rate_ = f.sampleRate;
  gain_ = gain;
  frameCount_ = static_cast<std::int64_t>(layout.dataSize / f.blockAlign);
  nextFrame_ = 0;
  handedFrames_.store(0);
  playing_ = false;
  endPosted_ = false;
  const std::uint64_t ms = std::uint64_t(frameCount_) * 1000u / rate_;
  lengthMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
  return 0;
}

int SdlOutput::Play(std::uint32_t fromMs) {
  if (device_ == 0) return kNotOpen;
  const auto start = static_cast<std::int64_t>(std::uint64_t(fromMs) * rate_ / 1000u);
  if (start > frameCount_) return kOutOfRange;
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
  file_.Close();
  playing_ = false;
}

std::uint32_t SdlOutput::PositionMs() const {
  if (rate_ == 0) return 0;
  const std::uint64_t ms = std::uint64_t(handedFrames_.load()) * 1000u / rate_;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

void SdlOutput::Callback(void* self, std::uint8_t* stream, int length) {
  static_cast<SdlOutput*>(self)->Fill(stream, length);
}

// Hands out the next frames, and silence after them. The first call that
// finds nothing left posts the end of the play: by then the last frames
// have gone to the device.
void SdlOutput::Fill(std::uint8_t* stream, std::int64_t length) {
  std::int64_t filled = 0;
  if (playing_ && !endPosted_) {
    const std::int64_t frames = std::min(length / frameBytes_, frameCount_ - nextFrame_);
    if (frames > 0) {
      file_.Seek(dataOffset_ + std::uint64_t(nextFrame_ * frameBytes_));
      const auto got = static_cast<std::int64_t>(file_.Read(stream, std::uint64_t(frames * frameBytes_)));
      const std::int64_t whole = got / frameBytes_;
      if (whole < frames) frameCount_ = nextFrame_ + whole;  // the file was cut short meanwhile
      filled = whole * frameBytes_;
      if (gain_) ScaleSamples({stream, std::size_t(filled)}, *gain_);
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
