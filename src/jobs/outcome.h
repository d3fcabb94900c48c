#pragma once
// What a row's processing ended with, what a run tells the user, and the
// step a worker is on. The core
// speaks in these values; the texts a face shows for them live with the
// faces (src/texts/), so a second face or language adds a column there and
// nothing here.

#include <cstdint>

namespace tarvel {

// One value per result a row can show.
enum class Outcome : std::uint8_t {
  Ok,
  SkippedExists,   // an output of that name exists and is not to be replaced
  SkippedPlaying,  // the player is playing the output (the window only)
  Aborted,
  SubfolderFailed,
  // The reader.
  BadPath,
  OpenFailed,
  NotWav,
  NoFmt,
  FmtSize,
  NoData,
  EmptyFile,
  CloseFailed,
  // The format checks, in the order that decides which one a file gets.
  TooManyChannels,
  NoChannels,
  Not16Bit,
  Not44k,
  NotPcm,
  DataSize,
  // A piece of the input (reader), the output (writer) or a store area
  // (3-5) could not be mapped.
  Memory,
  Memory2,
  Memory3,
  Memory4,
  Memory5,
  // A store's temporary file could not be made (odd) or sized (even).
  CreateFailed,
  CreateFailed2,
  CreateFailed3,
  CreateFailed4,
  CreateFailed5,
  CreateFailed6,
  // The writer.
  SaveFailed,
  SaveRiff,
  SaveFmt,
  SaveFormat,
  SaveDataHeader,
  SaveData,
};
inline constexpr int kOutcomeCount = static_cast<int>(Outcome::SaveData) + 1;

// What the batch run and the list's checks tell the user, or ask.
enum class Notice : std::uint8_t {
  TargetRange,       // the target level is not 60..99
  LimitRange,        // the distortion limit is not 0..20
  StaleOutputs,      // a question: outputs older than their inputs exist
  Finished,          // a run has ended
  SameOutputFolder,  // the output folder chosen lies in or over the input
  SameInputFolder,   // the input folder chosen lies in or over the output
  BadMemoryLimit,    // TARVEL_MEMORY_LIMIT is not a size: the default budget is used
};

// What a worker is doing, for the window's activity line.
enum class Step : std::uint8_t { Idle, Reading, Converting, Saving };

}  // namespace tarvel
