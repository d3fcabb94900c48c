// tarvel-make-demo [--] [FOLDER]: writes a few short, music-like WAV files
// (16-bit, 44.1 kHz; quiet and loud, stereo and mono, one with clipped
// peaks) into FOLDER (default demo/input), in subfolders like an album
// collection. Deterministic: the same bytes on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;

// A linear congruential generator with a fixed seed, so the sequence repeats on every run.
class Noise {
 public:
  double Next() {  // -1..1
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits, which a double holds exactly, divided by 2^52 give 0 to just under 2;
    // taking 1 off centres that on zero.
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  std::uint64_t state_ = 0x5EED;
};

// One decaying note, zero outside its time. The envelope rises over the first 5 ms (x * 200
// reaches 1 at 0.005 s), which avoids a click, and has fallen to about 0.05 at the end. Harmonic h
// is weighted by 1 / h^2.
double Note(double t, double freq, double start, double length, int harmonics) {
  if (t < start || t > start + length) return 0.0;
  const double x = t - start;
  const double envelope = std::min(1.0, x * 200.0) * std::exp(-3.0 * x / length);
  double sum = 0.0;
  for (int h = 1; h <= harmonics; ++h) sum += std::sin(2 * std::numbers::pi * freq * h * x) / (h * h);
  return envelope * sum;
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz and 60 about 261.6 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Track {
  std::string path;
  int channels;
  double seconds;
  double gain;       // of full scale
  bool clip;         // drive into the rails
  int style;         // 0 piano, 1 band, 2 voice
};

// The value at `t` seconds, before gain and clamping. The band style draws from `noise` on each
// call, so the order of calls is part of what makes the output repeatable.
double Sample(const Track& track, double t, int channel, Noise& noise) {
  static const int kMelody[] = {60, 64, 67, 72, 71, 67, 64, 62, 60, 65, 69, 72, 70, 65, 62, 60};
  const double beat = 0.5;
  const int step = static_cast<int>(t / beat);
  double v = 0.0;
  switch (track.style) {
    case 0:
      // A 1.6 s note outlasts its 0.5 s step, so up to four overlap: at t = 2.05 the step is 4 and
      // notes 1 to 4 sound. One four steps back began at least 2 s ago and is silent.
      for (int k = std::max(0, step - 3); k <= step; ++k) v += Note(t, Midi(kMelody[k % 16]), k * beat, 1.6, 6);
      break;
    case 1: {
      v += 0.6 * Note(t, Midi(kMelody[step % 16] - 24), step * beat, beat, 3);                  // bass
      // The pitch changes every second step though the note restarts on each. The second channel
      // plays four semitones higher, which makes the stereo sides differ.
      v += 0.4 * Note(t, Midi(kMelody[(step / 2) % 16] + (channel ? 4 : 0)), step * beat, beat, 5);  // chords
      const double x = t - step * beat;
      v += 0.5 * std::exp(-x * 30.0) * noise.Next();                                         // drum
      // The comparison counts as 1 or 0, so this 60 Hz thump falls on even steps only.
      v += 0.3 * std::exp(-x * 8.0) * std::sin(2 * std::numbers::pi * 60.0 * x) * (step % 2 == 0);
      break;
    }
    default: {
      const double pitch = 180.0 + 40.0 * std::sin(2 * std::numbers::pi * 0.7 * t);
      for (int h = 1; h <= 12; ++h) {
        // Harmonics near 700 Hz are strongest, with a weaker group around 1800 Hz. At pitch 180
        // the fourth harmonic, 720 Hz, gets nearly full weight.
        const double formant = std::exp(-std::pow((pitch * h - 700.0) / 400.0, 2)) + 0.4 * std::exp(-std::pow((pitch * h - 1800.0) / 500.0, 2));
        v += formant * std::sin(2 * std::numbers::pi * pitch * h * t);
      }
      // Swings between 0 and 1 twice a second.
      v *= 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 2.0 * t);  // syllables
      break;
    }
  }
  return v;
}

// Appends the lowest `bytes` bytes of `v`, low byte first whatever the machine's own order: 44100
// in 4 bytes becomes 44 AC 00 00.
void PutLe(std::vector<char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteTrack(const fs::path& folder, const Track& track) {
  const auto frames = static_cast<std::uint32_t>(track.seconds * kRate);
  // Two bytes per sample: 8 s of stereo are 352800 frames and 1411200 bytes.
  const std::uint32_t dataSize = frames * track.channels * 2;
  std::vector<char> bytes;
  bytes.reserve(44 + dataSize);
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
  PutLe(bytes, 36 + dataSize, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The format chunk: its 16-byte length, 1 for PCM, channels, rate, bytes per second, bytes per
  // frame and bits per sample.
  PutLe(bytes, 16, 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, track.channels, 2);
  PutLe(bytes, kRate, 4);
  PutLe(bytes, kRate * track.channels * 2, 4);
  PutLe(bytes, track.channels * 2, 2);
  PutLe(bytes, 16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  PutLe(bytes, dataSize, 4);
  // A new generator for each track keeps its bytes independent of the tracks written before it.
  Noise noise;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < track.channels; ++c) {
      double v = track.gain * 32767.0 * Sample(track, static_cast<double>(i) / kRate, c, noise);
      if (track.clip) v *= 2.5;
      // Flattens the peaks of a driven track, and keeps the value in the range of int16_t, outside
      // which the conversion below would be undefined.
      v = std::clamp(v, -32767.0, 32767.0);
      PutLe(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
  }
  const fs::path path = folder / track.path;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Writing to a stream that did not open fails as well, so this one test covers both cases.
  return static_cast<bool>(out);
}

}  // namespace

constexpr const char* kUsage =
    "Usage: tarvel-make-demo [--] [FOLDER]\n"
    "Writes a few short, music-like WAV files (16-bit, 44.1 kHz, in subfolders)\n"
    "into FOLDER (default: demo/input), the same bytes on every run.\n";

// The folder named on the command line; nothing after --help or a mistake,
// with `status` set.
std::optional<fs::path> FolderArgument(int argc, char** argv, int& status) {
  std::vector<std::string> folders;
  // Cleared by "--", after which a folder name may begin with a dash.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      std::cout << kUsage;
      status = 0;
      return std::nullopt;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here: it counts as a folder name.
      std::cerr << "tarvel-make-demo: unknown option " << arg << "\n" << kUsage;
      status = 2;
      return std::nullopt;
    } else {
      folders.push_back(arg);
    }
  }
  if (folders.size() > 1) {
    std::cerr << "tarvel-make-demo: one folder at most\n" << kUsage;
    status = 2;
    return std::nullopt;
  }
  return folders.empty() ? fs::path("demo/input") : fs::path(folders.front());
}

int main(int argc, char** argv) {
  int status = 0;
  const auto named = FolderArgument(argc, argv, status);
  // FolderArgument has already printed the help or the mistake; the status is 0 or 2.
  if (!named) return status;
  const fs::path& folder = *named;
  const Track tracks[] = {
      {"01 quiet piano.wav", 2, 8.0, 0.05, false, 0},
      {"album/02 band.wav", 2, 8.0, 0.35, false, 1},
      {"album/03 voice mono.wav", 1, 6.0, 0.15, false, 2},
      {"live/04 loud band (clipped).wav", 2, 8.0, 0.35, true, 1},
      {"live/05 piano.wav", 2, 5.0, 0.3, false, 0},
  };
  // Stops at the first failed write and leaves the earlier tracks on disk.
  for (const Track& track : tracks) {
    if (!WriteTrack(folder, track)) {
      std::cerr << "cannot write " << (folder / track.path).string() << '\n';
      return 1;
    }
  }
  std::cout << "wrote " << std::size(tracks) << " WAV files into " << folder.string() << '\n';
  return 0;
}
