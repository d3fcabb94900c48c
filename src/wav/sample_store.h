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
//
// Frames are counted and indexed in one signed 64-bit type, Frames.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "jobs/job_state.h"
#include "jobs/outcome.h"
#include "wav/wave_format.h"

namespace tarvel {

// Frame counts and frame indexes: signed, so a difference is a count too.
using Frames = std::int64_t;

// The channel counts a store takes: its raw frames sit in the tail of the
// working copy's block, 8 bytes a frame, and the file's format allows no more.
inline constexpr int kMaxChannels = 2;
// TooManyChannels or NoChannels for a count a store does not take; the
// reader asks the same before any other format check.
std::optional<Outcome> ChannelProblem(std::uint16_t channels);

// What a store holds: the input's format record, its data size and what
// follows from them. The reader makes it and hands it to AllocateStore
// whole; the writer writes the format and the data size back.
struct StoreLayout {
  WaveFormat format;
  std::uint32_t dataSize = 0;
  std::uint16_t channels = 0;
  Frames frameCount = 0;  // whole frames of 16-bit samples

  static StoreLayout Of(const WaveFormat& format, std::uint32_t dataSize);
};

// Which areas of the store a window request maps (and an end of a pass
// unmaps).
struct AreaSelection {
  bool workingCopy = false;
  bool frameEnvelope = false;
  bool scratchEnvelope = false;
  bool rawFrames = false;
};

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
inline constexpr Frames kWindowFrames = 65536;
inline constexpr Frames kViewFrames = 4194304;
inline constexpr std::uint64_t kRawPieceBytes = 16ull << 20;

// Deletes the four temporary files in `folder`; missing files are fine.
void DeleteTempFiles(const std::filesystem::path& folder);

struct StoreSettings {
  std::filesystem::path tempFolder = ".";
  std::uint64_t memoryBudget = 0;  // bytes; 0 keeps every area in a file
  // For tests of the window edges: frames a window covers (a multiple of
  // kWindowFrames), and an inaccessible page on either side of every view,
  // so that a read outside a window faults at once instead of by chance.
  Frames viewFrames = kViewFrames;
  bool guardPages = false;
};

class SampleStore {
 public:
  explicit SampleStore(StoreSettings settings = {});
  ~SampleStore();
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;

  // Takes `layout` as what the store holds from now on, chooses the mode by
  // the memory budget (and falls back to files when an allocation fails)
  // and creates the four areas, contents undefined. A store still
  // allocated is released first. On failure everything is released and
  // nothing is left open; a channel count beyond kMaxChannels fails with
  // ChannelProblem's outcome before anything is made.
  ResultCode AllocateStore(const StoreLayout& layout, JobState& state);
  const StoreLayout& Layout() const { return layout_; }
  const WaveFormat& Format() const { return layout_.format; }
  std::uint32_t DataSize() const { return layout_.dataSize; }
  int Channels() const { return layout_.channels; }
  Frames FrameCount() const { return layout_.frameCount; }

  // Afterwards the selected areas address every frame of [CoveredStart(),
  // CoveredEnd()), which includes `frame`. Does nothing in memory mode.
  // `frame` must lie in [0, FrameCount()]; others fail like a failed mapping.
  ResultCode MapStoreWindows(AreaSelection areas, Frames frame, JobState& state);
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
  void UnmapWindows(AreaSelection areas);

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
  float* WorkingCopyAt(Frames frame);            // 2 floats per frame
  std::uint16_t* FrameEnvelopeAt(Frames frame);  // 1 value per frame
  std::uint16_t* ScratchEnvelopeAt(Frames frame);
  std::int16_t* RawFramesAt(Frames frame);       // Channels() samples per frame
  // First frame past the covered range; in memory mode FrameCount() + 1.
  Frames CoveredEnd() const;
  Frames CoveredStart() const;
  Frames WindowBase() const { return windowBase_; }
  // Views mapped since construction (windows and raw pieces); shows how
  // often a pass remaps.
  std::uint64_t ViewsMapped() const { return viewsMapped_; }

  // Area sizes in bytes, from the layout.
  std::uint64_t RawFramesBytes() const { return layout_.dataSize; }
  std::uint64_t EnvelopeBytes() const { return static_cast<std::uint64_t>(layout_.frameCount + 1) * 2; }
  std::uint64_t WorkingCopyBytes() const { return static_cast<std::uint64_t>(layout_.frameCount + 1) * 8; }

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
  StoreLayout layout_;
  StoreMode mode_ = StoreMode::InMemory;
  std::unique_ptr<Areas> areas_;
  Frames windowBase_ = 0;
  Frames coveredStart_ = -1;
  Frames coveredEnd_ = -1;
  std::uint64_t viewsMapped_ = 0;
  StoreFailure lastFailure_ = StoreFailure::None;
};

}  // namespace tarvel
