#include "wav/sample_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "wav/mapped_file.h"
#include "wav/wav_texts.h"

namespace tarvel {
namespace {

constexpr const char* kFrameEnvelopeMapFailed = kMemory3Text;
constexpr const char* kScratchEnvelopeMapFailed = kMemory4Text;
constexpr const char* kWorkingCopyMapFailed = kMemory5Text;
constexpr const char* kRawFramesMapFailed = kMemory5Text;

// One area: a heap block in memory mode, a temporary file in file-backed
// mode. `view` is what the accessors index from in both modes.
struct Area {
  void* heap = nullptr;
  std::uint64_t heapCapacity = 0;  // the block outlives a release, for the next file
  MappedFile file;
  std::uint8_t* view = nullptr;
  std::uint64_t viewLength = 0;

  void UnmapView() {
    file.UnmapView(view, viewLength);
    view = nullptr;
    viewLength = 0;
  }
  // Memory mode's release: the block is kept for the next file.
  void ReturnHeap() { view = nullptr; }
  void FreeHeap() {
    std::free(heap);
    heap = nullptr;
    heapCapacity = 0;
    view = nullptr;
  }
  // Replaces the current view; a zero-length view (the raw frames of a
  // window that starts exactly at their end) still gets one page so the
  // pointer arithmetic stays valid. Nothing is read there.
  bool Remap(std::uint64_t offset, std::uint64_t length) {
    UnmapView();
    const std::uint64_t mapped = std::max<std::uint64_t>(length, 1);
    view = file.MapView(offset, mapped);
    if (view == nullptr) return false;
    viewLength = mapped;
    return true;
  }
};

}  // namespace

struct SampleStore::Areas {
  Area raw;
  Area frameEnvelope;
  Area scratchEnvelope;
  Area workingCopy;
};

void DeleteTempFiles(const std::filesystem::path& folder) {
  for (const char* name : kTempFileNames) {
    std::error_code ec;
    std::filesystem::remove(folder / name, ec);
  }
}

SampleStore::SampleStore(StoreSettings settings)
    : settings_(std::move(settings)), areas_(std::make_unique<Areas>()) {}

SampleStore::~SampleStore() { ReleaseMemory(); }

bool SampleStore::IsAllocated() const {
  return mode_ == StoreMode::InMemory ? areas_->raw.view != nullptr : areas_->raw.file.IsOpen();
}

namespace {

// A kept block this much larger than the next file needs (and at least
// twice its size) gives the excess back: one long file must not hold its
// store through a folder of short ones.
constexpr std::uint64_t kGiveBackBytes = 64ull << 20;

// malloc, not a value-initialised container: untouched pages of a large
// block are not committed until a pass writes them. A block kept from an
// earlier file is reused when it is large enough: its pages are warm, while
// a fresh page costs a fault and zeroing, on a virtual machine also a
// fault in the host, and first touches are a good share of a conversion.
bool AllocateHeap(Area& area, std::uint64_t bytes) {
  const std::uint64_t wanted = std::max<std::uint64_t>(bytes, 1);
  if (area.heap == nullptr || area.heapCapacity < wanted) {
    // realloc moves a large block's pages instead of copying them, so only
    // the growth is touched afresh; the old contents mean nothing.
    void* grown = std::realloc(area.heap, static_cast<std::size_t>(wanted));
    if (grown == nullptr) {
      area.FreeHeap();
      return false;
    }
    area.heap = grown;
    area.heapCapacity = wanted;
    platform::AdviseHugePages(area.heap, wanted);
  } else if (area.heapCapacity - wanted >= kGiveBackBytes && area.heapCapacity / 2 >= wanted) {
    // The tail's pages go back to the system; should the shrink fail, the
    // larger block serves as before.
    if (void* smaller = std::realloc(area.heap, static_cast<std::size_t>(wanted)); smaller != nullptr) {
      area.heap = smaller;
      area.heapCapacity = wanted;
    }
  }
  area.view = static_cast<std::uint8_t*>(area.heap);
  return true;
}

}  // namespace

void SampleStore::FailedWith(int error) {
  if (platform::IsOutOfSpace(error)) {
    lastFailure_ = StoreFailure::NoSpace;
  } else {
    lastFailure_ = error == ENOMEM ? StoreFailure::NoMemory : StoreFailure::Other;
  }
}

int SampleStore::AllocateStore(JobState& state) {
  ClearFailure();
  ReleaseStore();
  InvalidateWindows();
  mode_ = StoreMode::InMemory;
  Areas& a = *areas_;

  // The budget is weighed against all four areas, as if they had blocks of
  // their own.
  const std::uint64_t needed = RawFramesBytes() + 2 * EnvelopeBytes() + WorkingCopyBytes();
  const bool fits32 = WorkingCopyBytes() <= 0xFFFFFFFFull;
  const std::uint64_t rawTail = RawTailOffset();
  if (needed <= settings_.memoryBudget && fits32 &&
      AllocateHeap(a.workingCopy, std::max(WorkingCopyBytes(), rawTail + RawFramesBytes())) &&
      AllocateHeap(a.frameEnvelope, EnvelopeBytes())) {
    a.scratchEnvelope.view = a.frameEnvelope.view;
    a.raw.view = a.workingCopy.view + rawTail;
    return kDone;
  }
  ReleaseMemory();
  mode_ = StoreMode::FileBacked;

  struct Step {
    Area& area;
    const char* name;
    std::uint64_t size;
    const char* createFailed;
    const char* resizeFailed;
  };
  const Step steps[] = {
      {a.frameEnvelope, kTempFrameEnvelope, EnvelopeBytes(), kCreateFailedText, kCreateFailed2Text},
      {a.scratchEnvelope, kTempScratchEnvelope, EnvelopeBytes(), kCreateFailed3Text, kCreateFailed4Text},
      {a.raw, kTempRawFrames, RawFramesBytes(), kCreateFailed5Text, kCreateFailed6Text},
      {a.workingCopy, kTempWorkingCopy, WorkingCopyBytes(), kCreateFailed6Text, kCreateFailed6Text},
  };
  for (const Step& step : steps) {
    const char* failed = nullptr;
    if (!step.area.file.Create(settings_.tempFolder / step.name, settings_.guardPages)) {
      failed = step.createFailed;
    } else if (!step.area.file.Resize(step.size)) {
      failed = step.resizeFailed;
    }
    if (failed != nullptr) {
      FailedWith(errno);
      state.status.Set(failed);
      ReleaseStore();
      return kFailed;
    }
  }
  return kDone;
}

void SampleStore::InvalidateWindows() {
  windowBase_ = 0;
  coveredStart_ = -1;
  coveredEnd_ = -1;
}

int SampleStore::MapStoreWindows(bool workingCopy, bool frameEnvelope, bool scratchEnvelope,
                                 bool rawFrames, std::int64_t frame, JobState& state) {
  if (mode_ == StoreMode::InMemory) return kDone;
  if (coveredStart_ <= frame && frame < coveredEnd_) return kDone;

  Areas& a = *areas_;
  const char* failure = frameEnvelope     ? kFrameEnvelopeMapFailed
                        : scratchEnvelope ? kScratchEnvelopeMapFailed
                                          : kWorkingCopyMapFailed;
  if (frame < 0 || static_cast<std::uint64_t>(frame) > frameCount) {
    lastFailure_ = StoreFailure::Other;
    state.status.Set(failure);
    return kFailed;
  }

  const std::uint64_t base = static_cast<std::uint64_t>(frame) / kWindowFrames * kWindowFrames;
  const std::uint64_t workingOffset = base * 8;
  const std::uint64_t envelopeOffset = base * 2;
  const std::uint64_t rawOffset = base * channels * 2;
  const std::uint64_t frames = settings_.viewFrames;
  const std::uint64_t workingLength = std::min(frames * 8, WorkingCopyBytes() - workingOffset);
  const std::uint64_t envelopeLength = std::min(frames * 2, EnvelopeBytes() - envelopeOffset);
  const std::uint64_t rawLength =
      rawOffset < RawFramesBytes() ? std::min(frames * channels * 2, RawFramesBytes() - rawOffset) : 0;

  windowBase_ = base;
  coveredStart_ = static_cast<std::int64_t>(base);
  coveredEnd_ = static_cast<std::int64_t>(base + workingLength / 8);

  viewsMapped_ += static_cast<std::uint64_t>(frameEnvelope) + scratchEnvelope + workingCopy + rawFrames;
  if (frameEnvelope && !a.frameEnvelope.Remap(envelopeOffset, envelopeLength)) {
    FailedWith(errno);
    state.status.Set(kFrameEnvelopeMapFailed);
    return kFailed;
  }
  if (scratchEnvelope && !a.scratchEnvelope.Remap(envelopeOffset, envelopeLength)) {
    FailedWith(errno);
    state.status.Set(kScratchEnvelopeMapFailed);
    return kFailed;
  }
  if (workingCopy && !a.workingCopy.Remap(workingOffset, workingLength)) {
    FailedWith(errno);
    state.status.Set(kWorkingCopyMapFailed);
    return kFailed;
  }
  if (rawFrames && !a.raw.Remap(rawOffset, rawLength)) {
    FailedWith(errno);
    state.status.Set(kRawFramesMapFailed);
    return kFailed;
  }
  return kDone;
}

void SampleStore::UnmapWindows(bool workingCopy, bool frameEnvelope, bool scratchEnvelope, bool rawFrames) {
  if (mode_ == StoreMode::InMemory) return;
  Areas& a = *areas_;
  if (workingCopy) a.workingCopy.UnmapView();
  if (frameEnvelope) a.frameEnvelope.UnmapView();
  if (scratchEnvelope) a.scratchEnvelope.UnmapView();
  if (rawFrames) a.raw.UnmapView();
  InvalidateWindows();
}

void SampleStore::ReleaseStore() {
  Areas& a = *areas_;
  if (mode_ == StoreMode::InMemory) {
    a.raw.ReturnHeap();
    a.frameEnvelope.ReturnHeap();
    a.scratchEnvelope.ReturnHeap();
    a.workingCopy.ReturnHeap();
  } else {
    a.raw.UnmapView();
    a.workingCopy.UnmapView();
    a.raw.file.Close();
    a.workingCopy.file.Close();
    a.frameEnvelope.UnmapView();
    a.frameEnvelope.file.Close();
    a.scratchEnvelope.UnmapView();
    a.scratchEnvelope.file.Close();
  }
  // Views are gone, so no frame may count as covered any more.
  InvalidateWindows();
}

void SampleStore::ReleaseMemory() {
  ReleaseStore();
  Areas& a = *areas_;
  a.raw.FreeHeap();
  a.frameEnvelope.FreeHeap();
  a.scratchEnvelope.FreeHeap();
  a.workingCopy.FreeHeap();
}

// Float slot pairs take 8 bytes a frame and raw frames 2·channels: from this
// offset on, the floats of frame f end no later than raw frame f + 1 begins.
std::uint64_t SampleStore::RawTailOffset() const { return (8 - 2ull * channels) * frameCount; }

void SampleStore::PlaceRawFramesAtFront() {
  if (mode_ != StoreMode::InMemory) return;
  Areas& a = *areas_;
  if (a.raw.view != nullptr) a.raw.view = a.workingCopy.view;
}

void SampleStore::MovePartialFrameToFront() {
  if (mode_ != StoreMode::InMemory || !IsAllocated()) return;
  Areas& a = *areas_;
  const std::uint64_t whole = frameCount * channels * 2;
  const std::uint8_t* tail = a.workingCopy.view + RawTailOffset() + whole;
  std::memmove(a.raw.view + whole, tail, dataSize - whole);
}

std::uint64_t SampleStore::KeptBytes() const {
  const Areas& a = *areas_;
  return a.raw.heapCapacity + a.frameEnvelope.heapCapacity + a.scratchEnvelope.heapCapacity +
         a.workingCopy.heapCapacity;
}

float* SampleStore::WorkingCopyAt(std::int64_t frame) {
  return reinterpret_cast<float*>(areas_->workingCopy.view) +
         (frame - static_cast<std::int64_t>(windowBase_)) * 2;
}

std::uint16_t* SampleStore::FrameEnvelopeAt(std::int64_t frame) {
  return reinterpret_cast<std::uint16_t*>(areas_->frameEnvelope.view) +
         (frame - static_cast<std::int64_t>(windowBase_));
}

std::uint16_t* SampleStore::ScratchEnvelopeAt(std::int64_t frame) {
  return reinterpret_cast<std::uint16_t*>(areas_->scratchEnvelope.view) +
         (frame - static_cast<std::int64_t>(windowBase_));
}

std::int16_t* SampleStore::RawFramesAt(std::int64_t frame) {
  return reinterpret_cast<std::int16_t*>(areas_->raw.view) +
         (frame - static_cast<std::int64_t>(windowBase_)) * channels;
}

std::int64_t SampleStore::CoveredStart() const {
  return mode_ == StoreMode::InMemory ? 0 : coveredStart_;
}

std::int64_t SampleStore::CoveredEnd() const {
  return mode_ == StoreMode::InMemory ? static_cast<std::int64_t>(frameCount) + 1 : coveredEnd_;
}

std::optional<std::uint64_t> SampleStore::RawOffsetInWorkingCopy() const {
  const Areas& a = *areas_;
  if (mode_ != StoreMode::InMemory || a.raw.view == nullptr) return std::nullopt;
  return static_cast<std::uint64_t>(a.raw.view - a.workingCopy.view);
}

std::uint8_t* SampleStore::RawBytes() {
  return mode_ == StoreMode::InMemory ? areas_->raw.view : nullptr;
}

std::uint8_t* SampleStore::MapRawPiece(std::uint64_t offset, std::uint64_t length) {
  if (mode_ != StoreMode::FileBacked || length == 0) {
    lastFailure_ = StoreFailure::Other;
    return nullptr;
  }
  Area& raw = areas_->raw;
  raw.UnmapView();
  ++viewsMapped_;
  raw.view = raw.file.MapView(offset, length, true);
  if (raw.view == nullptr) {
    FailedWith(errno);
    return nullptr;
  }
  raw.viewLength = length;
  return raw.view;
}

void SampleStore::UnmapRawPiece() {
  Area& raw = areas_->raw;
  MappedFile::FlushView(raw.view, raw.viewLength);
  raw.UnmapView();
}

}  // namespace tarvel
