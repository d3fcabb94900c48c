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

#include "wav/output_folder.h"

namespace tarvel {

// The part files being written, for a cleanup that cannot wait for their
// writers (a second Ctrl-C). Thread-safe.
class PartFileRegistry {
 public:
  // False once RemoveAll has run: no new part file may be made then.
  // `folder` stays open until the entry is removed.
  bool Add(const OutputFolder* folder, const std::filesystem::path& name);
  void Remove(const OutputFolder* folder, const std::filesystem::path& name);
  // Removes every listed file and refuses later ones.
  void RemoveAll();

 private:
  struct Entry {
    const OutputFolder* folder;
    std::filesystem::path name;
  };
  std::mutex mutex_;
  std::vector<Entry> parts_;
  bool closed_ = false;
};

class PartFile {
 public:
  // `registry` (if any) lists the part file while it exists.
  explicit PartFile(PartFileRegistry* registry = nullptr) : registry_(registry) {}
  // Removes the temporary file unless a commit succeeded.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  static std::filesystem::path PartPathFor(const std::filesystem::path& target, long pid, std::uint64_t tag);
  // The writer's process id when `fileName` is a part file's name.
  static std::optional<long> WriterOf(std::string_view fileName);
  // Removes the part files in `folder` whose writers are gone; returns how many.
  static int RemoveLeftovers(const std::filesystem::path& folder);

  // Creates this writer's temporary file beside `target`, in the folder
  // its path leads to. False when the target could not be replaced (see
  // Commit) or the file cannot be made.
  bool Create(const std::filesystem::path& target);
  // The same in `folder`, already opened (and checked) by the caller, for
  // the output `name` there; everything after goes through that handle.
  bool Create(const OutputFolder& folder, const std::filesystem::path& name);
  // Where the temporary file is, for messages; empty when there is none.
  std::filesystem::path PartPath() const;
  // Returns the bytes written; fewer than `n` when the disk is full.
  std::uint64_t Write(const void* from, std::uint64_t n);
  // Flushes the file to the disk, closes it and renames it to the target;
  // then flushes the folder. So a power loss leaves the old target or the
  // whole new file under its name, never a short one. An existing target
  // that the user may not write, or whose folder they may not write, is
  // not replaced: opening it for writing would have failed. On failure the
  // temporary file is removed and the target is untouched.
  bool Commit();
  // The same, but never replacing: a target that appeared meanwhile (another
  // run's) is kept, the temporary file removed, and TargetExists returned.
  Placed CommitNew();
  // Closes and removes the temporary file.
  void Abandon();

 private:
  Placed Finish(bool replace);
  void Forget();

  PartFileRegistry* registry_ = nullptr;
  int fd_ = -1;
  OutputFolder folder_;
  std::filesystem::path target_;  // names in folder_
  std::filesystem::path part_;
};

}  // namespace tarvel
