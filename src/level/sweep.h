#pragma once
// One sweep over the file in blocks, carrying the stages of one or more
// passes, so that a block is fetched from memory once for all of them.
//
// A stage reads what its input stage (or the file as the sweep found it)
// has finished. In memory mode every block goes through the stages while it
// is still in the cache: serial stages (a chain carried from frame to frame)
// take the blocks in order, one thread at a time; parallel stages take any
// block on any thread. The threads are the caller's and the helpers the
// conversion's core budget lends for this sweep. File-backed, one thread
// runs each stage over the whole file before the next one starts, with the
// window requests, the areas and the unmapping at its end of the pass it
// belongs to, so no stage ever holds a view another has moved.
//
// Every stage does the arithmetic of its pass in the pass's own order; only
// the moment at which a block is worked on changes.
//
// A sweep wired wrong (an input that is not in it) or one that can never
// end (a serial stage that stops getting anywhere) is a fault of the code:
// the debug build stops at an assertion, a release build fails the sweep
// as a failed window request does (outcome Memory5), never converting with
// half its input or waiting for ever.

#include <cstdint>
#include <vector>

#include "level/conversion_context.h"
#include "level/pass_blocks.h"

namespace tarvel {

// Frames of a sweep block. Divides the window alignment, so a block never
// straddles two windows.
inline constexpr std::int64_t kSweepBlockFrames = 32768;
// How far (in blocks) a stage may work ahead of the stages that read its
// output: room for two threads to find work, close enough for the blocks in
// between to stay in the cache.
inline constexpr std::int64_t kSweepBlocksAhead = 4;

class SweepStage {
 public:
  enum class Kind { Parallel, Serial };
  // `name` shows in benchmark profiles.
  SweepStage(Kind kind, AreaSelection areas, const char* name) : areas(areas), name(name), kind_(kind) {}
  virtual ~SweepStage() = default;
  SweepStage(const SweepStage&) = delete;
  SweepStage& operator=(const SweepStage&) = delete;

  bool Serial() const { return kind_ == Kind::Serial; }

  // Before the first block; `workers` threads may call RunBlock.
  virtual void Prepare(int workers) { static_cast<void>(workers); }
  // Parallel stages: frames [first, end) of one block, mapped; `worker`
  // tells the calling thread (0 .. workers − 1) for state of its own.
  virtual ResultCode RunBlock(std::int64_t first, std::int64_t end, int worker);
  // Parallel stages: how many frames from the first on this stage must have
  // finished before block [first, end) may start (at most `first`), for a
  // stage that writes in place over what earlier blocks read.
  virtual std::int64_t NeedsOwn(std::int64_t first, std::int64_t end) const {
    static_cast<void>(first);
    static_cast<void>(end);
    return 0;
  }
  // Serial stages: go on from where the stage stopped, reading no frame of
  // the input at or past `ready` and starting no new work at or past
  // `limit`. Reached() and Finished() tell how far it got.
  virtual ResultCode Advance(std::int64_t ready, std::int64_t limit);
  // Serial stages: the frames looked at so far, and the frames whose output
  // no longer changes (what a stage reading this one may read). Both reach
  // the frame count when the stage is done.
  virtual std::int64_t Reached() const { return 0; }
  virtual std::int64_t Finished() const { return Reached(); }
  // After the stage's last frame (in memory, after every stage's).
  virtual ResultCode Finish() { return kDone; }

  // The areas the stage reads or writes (file-backed: what its window
  // requests map, and what is unmapped when it ends).
  const AreaSelection areas;
  const char* const name;
  // Progress units of the whole stage; 0 for work that may be thrown away,
  // which the caller counts itself if it keeps it.
  double units = 0.0;

 private:
  Kind kind_;
};

// A stage and the stage whose output it reads (an index into the sweep's
// stages; none: the areas as the sweep found them).
struct SweepLink {
  SweepStage* stage = nullptr;
  int input = -1;
};

class Sweep {
 public:
  explicit Sweep(ConversionContext& ctx) : ctx_(ctx) {}

  // Adds `stage`, reading the output of `input` (a stage added before) or,
  // when null, the areas as they are when the sweep starts.
  SweepStage& Add(SweepStage& stage, SweepStage* input = nullptr);

  // Runs every stage to its end, then adds their units to the progress.
  // kFailed: a window failure or the abort flag (outcome Aborted); the stages'
  // output is then partial.
  ResultCode Run();

 private:
  ResultCode RunOneAfterAnother();
  ResultCode RunBlockwise();

  ConversionContext& ctx_;
  std::vector<SweepLink> links_;
  bool miswired_ = false;
};

}  // namespace tarvel
