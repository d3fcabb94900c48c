#pragma once
// Ctrl-C, SIGTERM and SIGHUP (a closed terminal, an ended ssh session) for
// tarvel-batch, taken by a thread of their own rather than a handler, so
// the cleanup is free to take locks (interrupt_posix.cpp); on Windows
// Ctrl-C, Ctrl-Break and closing the console, logging off or shutting down,
// which the system hands to a thread of its own (interrupt_win32.cpp). The
// first one only raises a count that the run polls (it then aborts and
// cleans up); a second one removes the part files being written and the
// temporary files, then ends the process at once. Windows ends a process
// shortly after its console closes: that event waits for the run's own
// cleanup for a while, then cleans up as a second one would.
//
// A closed standard output (a pipe whose reader has gone) is no signal
// here: SIGPIPE is ignored, and the run stops when a write fails.

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "wav/part_file.h"

namespace tarvel::cli {

class InterruptWatch {
 public:
  // Holds the signals back (they stay pending) in the calling thread and
  // in every thread it starts later. Call before any thread is started.
  static void Hold();

  // Starts watching; `files` and then `folders` are what a second signal
  // removes besides the part files listed in `partFiles`, before it writes
  // `stoppedMessage` (which must outlive the watch) to stderr.
  InterruptWatch(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> folders,
                 PartFileRegistry& partFiles, const char* stoppedMessage);
  // Stops watching; later signals stay held.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  const std::atomic<int>& Count() const { return count_; }

 private:
  friend struct InterruptWatchAccess;
  void Watch();
  // Removes the part files and the temporary files, then writes the stopped message.
  void RemoveEverything();
  [[noreturn]] void QuitAtOnce();

  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
  PartFileRegistry& partFiles_;
  const char* stoppedMessage_;
  std::atomic<int> count_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tarvel::cli
