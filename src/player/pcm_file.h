#pragma once
// A 16-bit PCM WAV file as a sound output reads it: checked by the WAV
// reader's chunk rules, then read frame by frame from any position, scaled
// by the level match's gain where one is given. Every sound output (SDL's,
// waveOut) feeds its device from one of these.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "wav/byte_source.h"

namespace tarvel {

class PcmFile {
 public:
  // False when the file cannot be read or is no 16-bit PCM WAV file.
  bool Open(const std::filesystem::path& path, std::optional<double> gain);
  void Close();

  std::uint32_t Rate() const { return rate_; }
  std::uint16_t Channels() const { return channels_; }
  std::int64_t FrameBytes() const { return frameBytes_; }
  // Shrinks when a read finds the file cut short meanwhile.
  std::int64_t FrameCount() const { return frameCount_; }
  std::int64_t MsToFrames(std::uint32_t ms) const;
  std::uint32_t FramesToMs(std::int64_t frames) const;

  // Reads up to `frames` whole frames from frame `from` into `into`, scaled;
  // returns how many. Fewer than asked means the file ends there.
  std::int64_t Read(std::int64_t from, std::int64_t frames, std::uint8_t* into);

 private:
  FileSource file_;
  std::uint64_t dataOffset_ = 0;
  std::int64_t frameBytes_ = 0;
  std::int64_t frameCount_ = 0;
  std::uint32_t rate_ = 0;
  std::uint16_t channels_ = 0;
  std::optional<double> gain_;
};

}  // namespace tarvel
