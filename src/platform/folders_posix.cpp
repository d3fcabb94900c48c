// POSIX's side of folders.h: std::filesystem and stat(2), which take any
// path the system takes.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "platform/folders.h"

namespace tarvel::platform {
namespace fs = std::filesystem;
namespace {

// FactsOf passes modes from stat, which follows links, so the symlink case does not arise from
// there.
fs::file_type TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISLNK(mode)) return fs::file_type::symlink;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

// As std::filesystem::last_write_time reads it.
fs::file_time_type TimeOf(const timespec& time) {
  // The nanoseconds count forward even before 1970: 1.5 s before it is stored as -2 s plus
  // 500,000,000 ns.
  const std::chrono::sys_time<std::chrono::nanoseconds> system{std::chrono::seconds(time.tv_sec) +
                                                               std::chrono::nanoseconds(time.tv_nsec)};
  // file_clock may count from another epoch than the system clock, so the time is converted, then
  // cut to the clock's own precision.
  return std::chrono::time_point_cast<fs::file_time_type::duration>(std::chrono::file_clock::from_sys(system));
}

}  // namespace

std::vector<FolderEntry> ListFolder(const fs::path& folder, std::error_code& ec) {
  std::vector<FolderEntry> entries;
  fs::directory_iterator it(folder, ec);
  // An error midway ends the loop with ec set, and the entries gathered so far are still returned.
  // Trouble with a single entry goes to its typeError and does not stop the listing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    FolderEntry entry;
    entry.name = it->path().filename();
    std::error_code linkError;
    entry.isLink = it->is_symlink(linkError);  // from the listing itself
    // One stat gives what the entry leads to: its type, size and time.
    entry.facts = FactsOf(it->path(), entry.typeError);
    entries.push_back(std::move(entry));
  }
  return entries;
}

EntryFacts FactsOf(const fs::path& path, std::error_code& ec) {
  EntryFacts facts;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    ec.assign(errno, std::generic_category());
    // ENOTDIR means that the path runs through something that is no folder, as in "a.wav/x", so
    // nothing can be there. Other errors, such as a denied search, leave the question open.
    facts.type = errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::none;
    return facts;
  }
  ec.clear();
  facts.type = TypeOf(info.st_mode);
  if (S_ISREG(info.st_mode)) facts.size = static_cast<std::uintmax_t>(info.st_size);
  facts.lastWrite = TimeOf(info.st_mtim);
  return facts;
}

bool EntryExists(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling one counts. A status that could not be
  // read gives false.
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path RealPath(const fs::path& path, std::error_code& ec) { return fs::canonical(path, ec); }

fs::path AbsolutePath(const fs::path& path, std::error_code& ec) { return fs::absolute(path, ec); }

bool MakeFolder(const fs::path& folder, std::error_code& ec) { return fs::create_directory(folder, ec); }

}  // namespace tarvel::platform
