#pragma once
// The samples of the one file being converted: raw frames, frame envelope,
// scratch envelope and float working copy. In memory when the memory budget
// allows, otherwise each area lives in a temporary file reached through
// mapped windows of 4 Mi frames (65536-frame aligned).
//
// In memory, fresh pages are the dearest part of a conversion, so the four
// areas share two blocks:
// - the raw frames live inside the working-copy block: the reader puts them
//   at its tail, from where a front-to-back conversion to floats never
//   overwrites a frame it has still to read; after PlaceRawFramesAtFront
//   they are written at its head, behind a front-to-back conversion back.
//   The bytes of a partial frame at the end of the data lie in the working
//   copy's extra element (frame frameCount), which no pass writes, until
//   MovePartialFrameToFront puts them behind the whole frames at the head;
// - the scratch envelope is the frame envelope itself, so the envelope
//   spread works in place.
//
// Thread contract: touched by one worker at a time; no lock.
// Failures return kFailed with the JobState outcome set, as the
// functions below describe.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "jobs/job_state.h"
#include "wav/wave_format.h"

namespace tarvel {

enum class StoreMode { InMemory, FileBacked };

// Why the store's last failing call failed, as far as a caller can act on
// it: a lack of temporary space or of memory may pass once another store
// gives its share back; anything else will not.
enum class StoreFailure { None, NoSpace, NoMemory, Other };

// Names of the four temporary files, in the folder given by StoreSettings.
inline constexpr const char* kTempRawFrames = "tmporg.tmp";
inline constexpr const char* kTempFrameEnvelope = "tmpgw.tmp";
inline constexpr const char* kTempScratchEnvelope = "tmpgwt.tmp";
inline constexpr const char* kTempWorkingCopy = "tmpcf.tmp";
inline constexpr std::array<const char*, 4> kTempFileNames = {kTempRawFrames, kTempFrameEnvelope,
                                                              kTempScratchEnvelope, kTempWorkingCopy};

// Window arithmetic: every window starts at a multiple of kWindowFrames and
// covers at most kViewFrames frames; the view of each area holds exactly
// the window's frames (32 MiB of working copy). The raw frames are copied to
// and from the file in pieces of kRawPieceBytes.
inline constexpr std::uint64_t kWindowFrames = 65536;
inline constexpr std::uint64_t kViewFrames = 4194304;
inline constexpr std::uint64_t kRawPieceBytes = 16ull << 20;

// Deletes the four temporary files in `folder`; missing files are fine.
void DeleteTempFiles(const std::filesystem::path& folder);

struct StoreSettings {
  std::filesystem::path tempFolder = ".";
  std::uint64_t memoryBudget = 0;  // bytes; 0 keeps every area in a file
  // For tests of the window edges: frames a window covers (a multiple of
  // kWindowFrames), and an inaccessible page on either side of every view,
  // so that a read outside a window faults at once instead of by chance.
  std::uint64_t viewFrames = kViewFrames;
  bool guardPages = false;
};

class SampleStore {
 public:
  explicit SampleStore(StoreSettings settings = {});
  ~SampleStore();
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;

  // Set by the reader before AllocateStore; the writer writes them back.
  WaveFormat format;
  std::uint32_t dataSize = 0;
  std::uint16_t channels = 0;
  std::uint64_t frameCount = 0;

  // Chooses the mode by the memory budget (and falls back to files when an
  // allocation fails) and creates the four areas, contents undefined.
  // A store still allocated is released first. On failure everything is
  // released and nothing is left open.
  ResultCode AllocateStore(JobState& state);
  // Afterwards the selected areas address every frame of [CoveredStart(),
  // CoveredEnd()), which includes `frame`. Does nothing in memory mode.
  // `frame` must lie in [0, frameCount]; others fail like a failed mapping.
  ResultCode MapStoreWindows(bool workingCopy, bool frameEnvelope, bool scratchEnvelope,
                      bool rawFrames, std::int64_t frame, JobState& state);
  void InvalidateWindows();
  // Frees every area; temporary files stay on disk. Safe to call twice.
  // In memory mode the blocks and their pages are kept for the next
  // AllocateStore of this store (no page is touched afresh for a folder of
  // files), until ReleaseMemory, destruction, or a next file that needs
  // much less (the excess goes back then).
  void ReleaseStore();
  // ReleaseStore, and gives the kept blocks back; the end of a run calls it.
  void ReleaseMemory();
  // True when the scratch envelope and the frame envelope are one block.
  bool EnvelopesShared() const { return mode_ == StoreMode::InMemory; }
  // Memory mode: from now on the raw frames are the working-copy block's
  // head (see above). Does nothing in file-backed mode.
  void PlaceRawFramesAtFront();
  // Memory mode, once the whole frames are written at the head: the partial
  // frame follows them there (see above). Does nothing in file-backed mode,
  // where the partial frame is never moved.
  void MovePartialFrameToFront();
  // Bytes of heap blocks held, in use or kept.
  std::uint64_t KeptBytes() const;
  // The pass contract's last step: in file-backed mode unmap the selected
  // views (and forget the covered range, so no stale view is trusted).
  void UnmapWindows(bool workingCopy, bool frameEnvelope, bool scratchEnvelope, bool rawFrames);

  // Set by every call above that fails; AllocateStore and ClearFailure
  // forget it.
  StoreFailure LastFailure() const { return lastFailure_; }
  void ClearFailure() { lastFailure_ = StoreFailure::None; }

  StoreMode Mode() const { return mode_; }
  bool IsAllocated() const;
  const StoreSettings& Settings() const { return settings_; }
  void SetSettings(StoreSettings settings) { settings_ = std::move(settings); }

  // Window addressing, valid for frames of the covered range (in memory
  // mode for every frame). Pointers address frame `frame` itself.
  float* WorkingCopyAt(std::int64_t frame);            // 2 floats per frame
  std::uint16_t* FrameEnvelopeAt(std::int64_t frame);  // 1 value per frame
  std::uint16_t* ScratchEnvelopeAt(std::int64_t frame);
  std::int16_t* RawFramesAt(std::int64_t frame);       // `channels` samples per frame
  // First frame past the covered range; in memory mode frameCount + 1.
  std::int64_t CoveredEnd() const;
  std::int64_t CoveredStart() const;
  std::uint64_t WindowBase() const { return windowBase_; }
  // Views mapped since construction (windows and raw pieces); shows how
  // often a pass remaps.
  std::uint64_t ViewsMapped() const { return viewsMapped_; }

  // Area sizes in bytes, from dataSize, channels and frameCount.
  std::uint64_t RawFramesBytes() const { return dataSize; }
  std::uint64_t EnvelopeBytes() const { return (frameCount + 1) * 2; }
  std::uint64_t WorkingCopyBytes() const { return (frameCount + 1) * 8; }

  // Memory mode: the raw frames (dataSize bytes), where they are now.
  std::uint8_t* RawBytes();
  // Memory mode: where the raw frames begin in the working copy's block,
  // in bytes (tail or head, see above); file-backed they have a file of
  // their own and nothing is returned.
  std::optional<std::uint64_t> RawOffsetInWorkingCopy() const;
  // File-backed mode: a read-write view of the raw frames at a byte offset,
  // held in the raw-frame slot so ReleaseStore unmaps it on failure.
  // Returns nullptr when the view cannot be mapped.
  std::uint8_t* MapRawPiece(std::uint64_t offset, std::uint64_t length);
  // Flushes, unmaps and clears the raw-frame view.
  void UnmapRawPiece();

 private:
  struct Areas;
  std::uint64_t RawTailOffset() const;
  // Records why a system call failed, from its errno.
  void FailedWith(int error);

  StoreSettings settings_;
  StoreMode mode_ = StoreMode::InMemory;
  std::unique_ptr<Areas> areas_;
  std::uint64_t windowBase_ = 0;
  std::int64_t coveredStart_ = -1;
  std::int64_t coveredEnd_ = -1;
  std::uint64_t viewsMapped_ = 0;
  StoreFailure lastFailure_ = StoreFailure::None;
};

}  // namespace tarvel
