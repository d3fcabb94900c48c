// libFuzzer target for the WAV reader: every input is written to a file and
// read with OpenWaveFile, alternately in memory and through the temporary
// files. Accepted inputs are written back and the output's size checked.
// The player's chunk walk (FindWaveLayout) reads the same file: what it
// finds lies inside the file, and it agrees with the reader.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "wav/wave_io.h"
#include "wav/wave_layout.h"

namespace {

// The script gives a folder it removes afterwards; libFuzzer may end the
// process without running exit handlers.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    if (const char* given = std::getenv("TARVEL_FUZZ_DIR")) return std::filesystem::path(given);
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvel;
  const std::filesystem::path input = Scratch() / "input.wav";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The mode follows from the input itself, so a crash replays the same way.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool fileBacked = std::hash<std::string_view>{}(bytes) % 2 == 0;

  WaveLayout layout;
  FileSource source;
  const bool found = source.Open(input) && FindWaveLayout(source, layout);
  if (found && layout.dataOffset + layout.dataSize > size) std::abort();

  JobState state;
  SampleStore store({Scratch(), fileBacked ? 0 : std::uint64_t{1} << 30});
  FileJob read{input};
  if (OpenWaveFile(read, state, store) != kDone) {
    if (store.IsAllocated() || state.outcome.load() == Outcome::Ok) std::abort();
    return 0;
  }
  if (!found || layout.dataSize != store.DataSize() || !(layout.format == store.Format())) std::abort();
  const std::uint32_t dataSize = store.DataSize();
  FileJob write{Scratch() / "output.wav"};
  if (SaveWaveFile(write, state, store) == kDone &&
      std::filesystem::file_size(write.path) != 46u + dataSize + (dataSize & 1u)) {
    std::abort();
  }
  if (store.IsAllocated()) std::abort();
  return 0;
}
