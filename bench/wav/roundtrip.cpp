// Reads a WAV file into the sample store and writes it back out: the file
// pipeline without the conversion. The memory budget comes from
// TARVEL_MEMORY_LIMIT (0 forces the temporary files).
// Usage: wav_roundtrip INPUT OUTPUT [TEMP_FOLDER]

#include <cstdio>
#include <cstdlib>

#include "texts/face_texts.h"
#include "wav/memory_limit.h"
#include "wav/wave_io.h"

int main(int argc, char** argv) {
  using namespace tarvel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT [TEMP_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path tempFolder = argc > 3 ? argv[3] : ".";
  JobState state;
  SampleStore store({tempFolder, ChooseMemoryBudget(std::nullopt, std::getenv(kMemoryLimitVariable), MachineMemoryBudget()).bytes});
  FileJob read{argv[1]};
  if (OpenWaveFile(read, state, store) != kDone) {
    std::fprintf(stderr, "read: %s\n", TextsOf(state.outcome.load()).word);
    return 1;
  }
  const bool fileBacked = store.Mode() == StoreMode::FileBacked;
  FileJob write{argv[2]};
  if (SaveWaveFile(write, state, store) != kDone) {
    std::fprintf(stderr, "write: %s\n", TextsOf(state.outcome.load()).word);
    return 1;
  }
  DeleteTempFiles(tempFolder);
  std::printf("%s\n", fileBacked ? "file-backed" : "in memory");
  return 0;
}
