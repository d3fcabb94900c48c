// POSIX's side of interrupt.h: SIGINT, SIGTERM and SIGHUP taken by sigwait.
#include "cli/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tarvel::cli {
namespace {

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// Threads inherit the mask of the thread that starts them. A thread with these signals unblocked
// could receive one with its default action, which ends the process before any cleanup.
void InterruptWatch::Hold() {
  const sigset_t set = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// thread_ is declared last in the class, so the other members are ready before Watch reads them.
InterruptWatch::InterruptWatch(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> folders,
                               PartFileRegistry& partFiles, const char* stoppedMessage)
    : files_(std::move(files)),
      folders_(std::move(folders)),
      partFiles_(partFiles),
      stoppedMessage_(stoppedMessage),
      thread_([this] { Watch(); }) {}

InterruptWatch::~InterruptWatch() {
  // Set before the wake-up signal, so the watch returns instead of counting it as an interrupt.
  stopping_.store(true);
  pthread_kill(thread_.native_handle(), SIGHUP);  // held, so it only wakes the watch
  thread_.join();
}

void InterruptWatch::Watch() {
  const sigset_t set = InterruptSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (stopping_.load()) return;
    // fetch_add gives the count before: 0 for the first signal, 1 for the second, which quits.
    if (count_.fetch_add(1) > 0) QuitAtOnce();
  }
}

// _exit runs no destructors, so the removal has to come first.
void InterruptWatch::QuitAtOnce() {
  RemoveEverything();
  ::_exit(1);
}

}  // namespace tarvel::cli
