#pragma once
// An output file written under a temporary name beside its final path and
// moved into place only when complete, so that no half-written file ever
// carries the final name and an existing output is replaced only by a
// complete new one. The temporary name starts with a dot and does not end
// in ".wav", so no folder scan picks it up.

#include <cstdint>
#include <filesystem>

namespace tarvel {

class PartFile {
 public:
  PartFile() = default;
  // Removes the temporary file unless Commit succeeded.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  static std::filesystem::path PartPathFor(const std::filesystem::path& target);

  // Creates (or truncates) the temporary file for this process's exclusive use.
  bool Create(const std::filesystem::path& target);
  // Returns the bytes written; fewer than `n` when the disk is full.
  std::uint64_t Write(const void* from, std::uint64_t n);
  // Closes the file and renames it to the target. On failure the temporary
  // file is removed and the target is untouched.
  bool Commit();
  // Closes and removes the temporary file.
  void Abandon();

 private:
  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path part_;
};

}  // namespace tarvel
