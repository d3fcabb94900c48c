// POSIX's side of test_support.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/test_support.h"

namespace tarvel::testing {

SmallTmpfs::SmallTmpfs(const std::filesystem::path& folder, std::uint64_t bytes) : folder_(folder) {
  std::filesystem::create_directories(folder);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  // Built straight after mount, before another call can overwrite errno.
  if (!mounted_) why_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH takes the mount away even while a file on it is still open. The folder itself
  // stays.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

namespace {

// Works on names relative to an open parent, so a tree deeper than PATH_MAX can still be removed.
// Each level holds one descriptor during the recursion.
void RemoveTreeAt(int parent, const char* name) {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlinkat(parent, name, 0);
    return;
  }
  ::fchmodat(parent, name, 0700, 0);  // tests may leave folders read-only
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  // The names are collected first, so that deleting entries does not disturb the readdir walk.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  // fd belongs to the folder stream and stays open until closedir, which therefore comes after the
  // recursion.
  for (const auto& inner : names) RemoveTreeAt(fd, inner.c_str());
  ::closedir(folder);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

std::filesystem::path ExactPath(const std::filesystem::path& path) { return path; }

void MakeFoldersExactly(const std::filesystem::path& folder) { std::filesystem::create_directories(folder); }

void RemoveTree(const std::filesystem::path& path) {
  // A bare relative name has an empty parent path, which open would refuse.
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  const int parent = ::open(absolute.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  RemoveTreeAt(parent, absolute.filename().c_str());
  ::close(parent);
}

std::filesystem::path MakeTooDeepFolder(const std::filesystem::path& root, const std::string& fileName) {
  const std::string level(200, 'd');
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::filesystem::path chain;
  // Each level adds 201 bytes. With a root of 20 bytes and a PATH_MAX of 4096, 20 levels give 4040
  // and the 21st gives 4241, which ends the loop. Every folder is made relative to the one before,
  // since the full path becomes too long to use.
  while ((root / chain).native().size() <= PATH_MAX && fd >= 0) {
    ::mkdirat(fd, level.c_str(), 0755);
    const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    chain /= level;
  }
  if (fd >= 0) {
    ::close(::openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ::close(fd);
  }
  return chain;
}

long DeadPid() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stream buffers inherited from the test program. The parent
  // then reaps the child, so not even a zombie keeps the id.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

const char* NoLinksHere() { return nullptr; }

bool UnderWine() { return false; }

void SetEnvironment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void UnsetEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace tarvel::testing
