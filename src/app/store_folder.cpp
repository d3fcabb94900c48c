/*
 * Gives a process its own temporary folder with the process id in the name, and clears away those
 * of processes that have ended. StoreFolderPid reads back the name that MakeStoreFolder builds, so
 * the two must change together. CollectDeadStoreFolders takes the id from each name, asks `alive`
 * about it and hands the dead ones to RemoveStoreFolder.
 */
#include "app/store_folder.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "wav/sample_store.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace tarvel {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPrefix = "tarvel-";

}  // namespace

// "tarvel-123-0a" and "tarvel-123" give 123; "tarvel-batch-7-0" fails at the 'b', "tarvel-123-"
// for its empty suffix.
long StoreFolderPid(const std::string& name) {
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  long pid = 0;
  std::size_t i = kPrefix.size();
  for (; i < name.size() && name[i] != '-'; ++i) {
    const char c = name[i];
    // Tested before the multiplication, this keeps the id at or below 1000000009, which fits a
    // 32-bit long.
    if (c < '0' || c > '9' || pid > 100000000) return -1;
    pid = pid * 10 + (c - '0');
  }
  if (i == kPrefix.size() || (i < name.size() && i + 1 == name.size())) return -1;
  return pid > 0 ? pid : -1;
}

std::optional<fs::path> MakeStoreFolder(const fs::path& base, long pid) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const fs::path folder = base / (std::string(kPrefix) + std::to_string(pid) + "-" + suffix);
    std::error_code ec;
    if (!fs::create_directory(folder, ec)) {
      // A taken name leads to another suffix; other errors, such as a missing base, end the
      // attempts at once.
      if (ec && ec != std::errc::file_exists) return std::nullopt;
      continue;
    }
    fs::permissions(folder, fs::perms::owner_all, ec);
    return folder;
  }
  return std::nullopt;
}

void RemoveStoreFolder(const fs::path& folder) {
  DeleteTempFiles(folder);
  std::error_code ec;
  fs::remove(folder, ec);  // only when empty
}

bool ProcessAlive(long pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // The handle of an ended process is signalled, so a zero wait that times out means it still
  // runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  // Signal 0 only tests for existence. The id must be positive, since kill gives 0 and negative
  // ids a group meaning.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

int CollectDeadStoreFolders(const fs::path& base, long ownPid, const std::function<bool(long)>& alive) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = StoreFolderPid(it->path().filename().string());
    if (pid < 0 || pid == ownPid) continue;
    std::error_code statusError;
    // symlink_status does not follow links, so a link to a directory fails this test.
    if (!fs::is_directory(it->symlink_status(statusError)) || alive(pid)) continue;
    RemoveStoreFolder(it->path());
    removed += fs::exists(it->path(), statusError) ? 0 : 1;
  }
  return removed;
}

long OwnPid() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

}  // namespace tarvel
