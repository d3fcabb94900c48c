#pragma once
// An output file written under a temporary name beside its final path and
// moved into place only when complete, so that no half-written file ever
// carries the final name and an existing output is replaced only by a
// complete new one.
//
// Each writer has a part file of its own, ".<name>.<pid>-<tag>.tarvel-part"
// (a dot first and no ".wav" at the end, so no folder scan picks it up),
// created exclusively and locked until it is renamed or removed (see
// owned_file.h): two runs writing the same output never share one, and a
// later run can remove what a dead one left.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvel {

// The part files being written, for a cleanup that cannot wait for their
// writers (a second Ctrl-C). Thread-safe.
class PartFileRegistry {
 public:
  // False once RemoveAll has run: no new part file may be made then.
  bool Add(const std::filesystem::path& part);
  void Remove(const std::filesystem::path& part);
  // Removes every listed file and refuses later ones.
  void RemoveAll();

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> parts_;
  bool closed_ = false;
};

class PartFile {
 public:
  // `registry` (if any) lists the part file while it exists.
  explicit PartFile(PartFileRegistry* registry = nullptr) : registry_(registry) {}
  // Removes the temporary file unless Commit succeeded.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  static std::filesystem::path PartPathFor(const std::filesystem::path& target, long pid, std::uint64_t tag);
  // The writer's process id when `fileName` is a part file's name.
  static std::optional<long> WriterOf(std::string_view fileName);
  // Removes the part files in `folder` whose writers are gone; returns how many.
  static int RemoveLeftovers(const std::filesystem::path& folder);

  // Creates this writer's temporary file. False when the target could not
  // be replaced (see Commit) or the file cannot be made.
  bool Create(const std::filesystem::path& target);
  const std::filesystem::path& PartPath() const { return part_; }
  // Returns the bytes written; fewer than `n` when the disk is full.
  std::uint64_t Write(const void* from, std::uint64_t n);
  // Closes the file and renames it to the target. An existing target that
  // the user may not write, or whose folder they may not write, is not
  // replaced: opening it for writing would have failed. On failure the
  // temporary file is removed and the target is untouched.
  bool Commit();
  // Closes and removes the temporary file.
  void Abandon();

 private:
  void Forget();

  PartFileRegistry* registry_ = nullptr;
  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path part_;
};

}  // namespace tarvel
