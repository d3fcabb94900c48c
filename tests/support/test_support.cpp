/*
 * Builds the scratch folders and WAV files the tests feed to the code under test. MakeWav
 * assembles a file in memory with PutId, PutU16 and PutU32, and WriteMusic and WriteEightBit put
 * the result on disk through WriteFileBytes. A TempDir makes its folder on construction and hands
 * it to RemoveTree, which each platform defines for itself, when it goes out of scope.
 */
#include "support/test_support.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace tarvel::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tarvel-test-" + std::to_string(rd()));
    // False means the name is already taken, so the loop draws another number; other errors throw
    // from here.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() { RemoveTree(path_); }

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void PutId(std::vector<std::uint8_t>& out, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

std::vector<std::uint8_t> MakeWav(const WavSpec& spec, const std::vector<std::int16_t>& samples) {
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(spec.channels * spec.bitsPerSample / 8);
  std::vector<std::uint8_t> out;
  PutId(out, "RIFF");
  // Counts what follows this field: 4 bytes of "WAVE", 24 of the "fmt " chunk, 8 of the "data"
  // header, then the samples. Two stereo frames hold 8 bytes, giving 44.
  PutU32(out, 36 + dataSize + (dataSize & 1));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, spec.formatTag);
  PutU16(out, spec.channels);
  PutU32(out, spec.sampleRate);
  PutU32(out, spec.sampleRate * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, spec.bitsPerSample);
  PutId(out, "data");
  PutU32(out, dataSize);
  for (auto s : samples) PutU16(out, static_cast<std::uint16_t>(s));
  return out;
}

void WriteMusic(const std::filesystem::path& path, double seconds, int seed) {
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    // The seed moves the main tone, 220 Hz for 0 and 250 Hz for 1, so files differ. The peaks add
    // up to at most 8500, well inside 16 bits.
    const double v = 6000 * std::sin(2 * std::numbers::pi * (220 + 30 * seed) * t) +
                     2500 * std::sin(2 * std::numbers::pi * 3300 * t) * std::sin(2 * std::numbers::pi * 1.5 * t);
    samples.push_back(static_cast<std::int16_t>(v));
    samples.push_back(static_cast<std::int16_t>(v * 0.8));
  }
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path, MakeWav({}, samples));
}

void WriteEightBit(const std::filesystem::path& path) {
  WavSpec spec;
  spec.bitsPerSample = 8;
  std::filesystem::create_directories(path.parent_path());
  // Each value goes out as the bytes 0x80 and 0x40, so 4410 of them make 8820 bytes: 4410 stereo
  // frames of 8 bits, a tenth of a second.
  WriteFileBytes(path, MakeWav(spec, std::vector<std::int16_t>(4410, 0x4080)));
}

}  // namespace tarvel::testing
