// Windows's side of interrupt.h: a console control handler. The system
// calls it on a thread of its own, so like the POSIX watch it may take
// locks; it has no argument to reach the watch by, so the watch in force
// sits in the one slot below, behind a mutex.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cli/interrupt.h"
#include "platform/terminal.h"
#include "platform/win32_util.h"

namespace tarvel::cli {
namespace {

// Windows ends the process 5 s after its console closes; the run's own
// cleanup gets most of that, the quick one the rest.
constexpr auto kCloseGrace = std::chrono::milliseconds(3500);

struct WatchSlot {
  std::mutex mutex;
  std::condition_variable gone;
  InterruptWatch* watch = nullptr;
  int early = 0;  // events before a watch started: they count for it
};

WatchSlot& Slot() {
  static WatchSlot slot;
  return slot;
}

bool EndsTheProcess(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

// The handler's way to the watch's private steps.
struct InterruptWatchAccess {
  static bool Count(InterruptWatch& watch) { return watch.count_.fetch_add(1) > 0; }
  [[noreturn]] static void Quit(InterruptWatch& watch) { watch.QuitAtOnce(); }
};

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  WatchSlot& slot = Slot();
  std::unique_lock lock(slot.mutex);
  if (slot.watch == nullptr) {
    ++slot.early;
    return TRUE;
  }
  if (InterruptWatchAccess::Count(*slot.watch)) InterruptWatchAccess::Quit(*slot.watch);
  if (!EndsTheProcess(event)) return TRUE;
  // Returning would end the process at once: wait while the run stops
  // and cleans up, and clean up at once if it takes too long.
  if (!slot.gone.wait_for(lock, kCloseGrace, [&slot] { return slot.watch == nullptr; })) {
    InterruptWatchAccess::Quit(*slot.watch);
  }
  lock.unlock();
  // The watch is gone: the program is on its way out and ends by itself.
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InterruptWatch::Hold() {
  static std::once_flag installed;
  std::call_once(installed, [] { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); });
}

InterruptWatch::InterruptWatch(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> folders,
                               PartFileRegistry& partFiles, const char* stoppedMessage)
    : files_(std::move(files)), folders_(std::move(folders)), partFiles_(partFiles), stoppedMessage_(stoppedMessage) {
  Hold();
  WatchSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  count_.store(slot.early);
  slot.early = 0;
  slot.watch = this;
}

InterruptWatch::~InterruptWatch() {
  WatchSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.watch = nullptr;
  slot.gone.notify_all();
}

void InterruptWatch::Watch() {}

void InterruptWatch::QuitAtOnce() {
  RemoveEverything();
  platform::QuitProcess(1);
}

}  // namespace tarvel::cli
