#include "cli/interrupt.h"

#include <csignal>
#include <string>

#include <unistd.h>

#include "wav/sample_store.h"

namespace tarvel::cli {
namespace {

// A signal handler can reach nothing else: these are set before it is
// installed and only read afterwards.
std::atomic<int> g_interrupts{0};
std::vector<std::string> g_tempFiles;
std::vector<std::string> g_tempFolders;

extern "C" void OnInterrupt(int) {
  if (g_interrupts.fetch_add(1) == 0) return;
  for (const std::string& file : g_tempFiles) ::unlink(file.c_str());
  for (const std::string& folder : g_tempFolders) ::rmdir(folder.c_str());
  static const char kMessage[] = "\ntarvel-batch: stopped at once\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(1);
}

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void HoldInterrupts() {
  const sigset_t set = InterruptSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

const std::atomic<int>& InstallInterruptHandler(const std::vector<std::filesystem::path>& tempFolders) {
  for (const auto& folder : tempFolders) {
    g_tempFolders.push_back(folder.string());
    for (const char* name : {kTempRawFrames, kTempFrameEnvelope, kTempScratchEnvelope, kTempWorkingCopy}) {
      g_tempFiles.push_back((folder / name).string());
    }
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  const sigset_t set = InterruptSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  return g_interrupts;
}

}  // namespace tarvel::cli
