/*
 * Writes an output under a temporary name in its own folder and renames it to the final name once
 * it is complete. Create picks a random name, lists it in the registry if there is one, and opens
 * the file locked; Write fills it; Commit and CommitNew go through Finish, which flushes, closes
 * and moves it, while Abandon and the destructor remove it. fd_ carries the state: it is -1 unless
 * a part file is being written. RemoveLeftovers reads the writer's process id back out of the
 * names and deletes the files that TakeLeftover hands over.
 */
#include "wav/part_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "wav/owned_file.h"

namespace tarvel {
namespace {

constexpr std::string_view kSuffix = ".tarvel-part";

std::uint64_t RandomTag() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

// The part file's name for the output `name`.
std::filesystem::path PartNameFor(const std::filesystem::path& target, long pid, std::uint64_t tag) {
  const std::u8string utf8 = target.filename().u8string();
  std::string name(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  // Keep the temporary name within the usual 255-byte limit of a file name.
  constexpr std::size_t kMaxKept = 180;
  // A 200-byte name becomes its first 180 bytes, a dash and 16 hash digits, 197 in all; with the
  // leading dot, a 7-digit pid, the tag and the suffix that makes 235. The hash covers the full
  // name, to tell apart long names with the same start.
  if (name.size() > kMaxKept) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
    name = name.substr(0, kMaxKept) + "-" + hash;
  }
  char writer[48];
  std::snprintf(writer, sizeof writer, ".%ld-%016llx", pid, static_cast<unsigned long long>(tag));
  const std::string part = "." + name + writer + std::string(kSuffix);
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(part.data()), part.size()));
}

}  // namespace

bool PartFileRegistry::Add(const OutputFolder* folder, const std::filesystem::path& name) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  parts_.push_back({folder, name});
  return true;
}

void PartFileRegistry::Remove(const OutputFolder* folder, const std::filesystem::path& name) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(parts_.begin(), parts_.end(),
                               [&](const Entry& entry) { return entry.folder == folder && entry.name == name; });
  if (it != parts_.end()) parts_.erase(it);
}

// The mutex is held throughout, so a writer finishing meanwhile waits in Remove, and the folder_
// its entry points to stays open until the file is gone.
void PartFileRegistry::RemoveAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const Entry& part : parts_) part.folder->Remove(part.name);
  parts_.clear();
}

PartFile::~PartFile() { Abandon(); }

std::filesystem::path PartFile::PartPathFor(const std::filesystem::path& target, long pid, std::uint64_t tag) {
  return target.parent_path() / PartNameFor(target, pid, tag);
}

// Searches from the end, so dots and dashes in the output's own name do no harm:
// ".a-b.wav.42-00000000000000ff.tarvel-part" loses its suffix, then the last dot and the last dash
// enclose 42, and the 16 hex digits after the dash are the tag.
std::optional<long> PartFile::WriterOf(std::string_view fileName) {
  if (fileName.size() <= kSuffix.size() || fileName.front() != '.' || !fileName.ends_with(kSuffix)) {
    return std::nullopt;
  }
  fileName.remove_suffix(kSuffix.size());
  const std::size_t dot = fileName.rfind('.');
  const std::size_t dash = fileName.rfind('-');
  if (dot == 0 || dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) return std::nullopt;
  const std::string_view tag = fileName.substr(dash + 1);
  if (tag.size() != 16 || tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  return ParsePid(fileName.substr(dot + 1, dash - dot - 1));
}

int PartFile::RemoveLeftovers(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder, ec)) {
    const std::u8string name = entry.name.u8string();  // any name, in any language
    const auto pid = WriterOf(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (!pid) continue;
    const std::filesystem::path path = folder / entry.name;
    const int fd = TakeLeftover(path, *pid);
    // RemoveOwnedFile closes fd whether or not it removes the file.
    if (fd >= 0 && RemoveOwnedFile(path, fd)) ++removed;
  }
  return removed;
}

bool PartFile::Create(const std::filesystem::path& target) {
  Abandon();
  std::error_code ec;
  const OutputFolder folder = OutputFolder::Open(target.has_parent_path() ? target.parent_path() : ".", ec);
  return !ec && Create(folder, target.filename());
}

bool PartFile::Create(const OutputFolder& folder, const std::filesystem::path& name) {
  Abandon();
  if (!folder.IsOpen() || !folder.MayReplace(name)) return false;
  // A handle of its own, since the caller's may close first, as the one in the other Create does
  // on return.
  folder_ = folder.Duplicate();
  if (!folder_.IsOpen()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::filesystem::path part = PartNameFor(name, platform::ProcessId(), RandomTag());
    // Listed before it exists, so a RemoveAll that comes right after the creation finds it.
    if (registry_ != nullptr && !registry_->Add(&folder_, part)) return false;
    const int fd = folder_.CreateOwnedFile(part);
    if (fd >= 0) {
      fd_ = fd;
      target_ = name;
      part_ = part;
      return true;
    }
    // Saved first, as Remove may change errno. A taken name or a file lost to a collector is worth
    // another random tag, up to four tries in all; other errors end the attempt.
    const int error = errno;
    if (registry_ != nullptr) registry_->Remove(&folder_, part);
    if (error != EEXIST && error != EAGAIN) return false;
  }
  return false;
}

std::filesystem::path PartFile::PartPath() const {
  return part_.empty() ? std::filesystem::path() : folder_.Path() / part_;
}

std::uint64_t PartFile::Write(const void* from, std::uint64_t n) {
  if (fd_ < 0) return 0;
  return platform::WriteAll(fd_, from, n);
}

bool PartFile::Commit() { return Finish(true) == Placed::Done; }

Placed PartFile::CommitNew() { return Finish(false); }

Placed PartFile::Finish(bool replace) {
  if (fd_ < 0) return Placed::Failed;
  // Whole on the disk before it takes the final name.
  const bool flushed = platform::FlushFile(fd_);
  // A second descriptor keeps the lock past the close (which may report
  // the last writes' failure only now) until the rename is done.
  const int lock = platform::DuplicateFile(fd_);
  const bool closed = platform::CloseFile(fd_);
  fd_ = -1;
  Placed placed = Placed::Failed;
  // Asked again because permissions may have changed since Create; CommitNew skips this, as it
  // replaces nothing.
  if (flushed && lock >= 0 && closed && (!replace || folder_.MayReplace(target_))) {
    placed = folder_.Place(part_, target_, replace);
  }
  if (placed == Placed::Done) {
    // The rename itself survives a power loss only once the folder is
    // flushed. Should that fail, the whole file still stands in place.
    folder_.Flush();
  } else {
    folder_.Remove(part_);
  }
  Forget();
  if (lock >= 0) platform::CloseFile(lock);
  return placed;
}

void PartFile::Abandon() {
  if (fd_ < 0) return;
  folder_.Remove(part_);  // while the lock is held: nobody else removes it meanwhile
  platform::CloseFile(fd_);
  fd_ = -1;
  Forget();
}

// The registry entry goes first: it is found by part_ and points to folder_, which must stay open
// while listed.
void PartFile::Forget() {
  if (registry_ != nullptr) registry_->Remove(&folder_, part_);
  part_.clear();
  target_.clear();
  folder_ = OutputFolder();
}

}  // namespace tarvel
