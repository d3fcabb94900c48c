#pragma once
// A temporary file reached through read-write views: mmap on POSIX
// (mapped_file_posix.cpp), file mapping objects on Windows
// (mapped_file_win32.cpp). Creating the file and sizing it are separate
// steps because they fail with different messages.

#include <cstdint>
#include <filesystem>

namespace tarvel {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Creates the file anew (an old one is truncated) for this process's
  // exclusive use. False when it cannot be created or another store holds it.
  // With `guardPages` (tests) every view lies between two inaccessible pages
  // (POSIX only; Windows maps views without them).
  bool Create(const std::filesystem::path& path, bool guardPages = false);
  // Extends the file to `size` bytes without writing them, reserving the
  // disk blocks where the file system can.
  bool Resize(std::uint64_t size);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // A read-write view of [offset, offset + length); `offset` must be a
  // multiple of 64 KiB (the page size on POSIX, the allocation granularity
  // on Windows). nullptr when it cannot be mapped.
  // `populate` maps every page at once, for a view that is about to be
  // read or written whole (far cheaper than one fault per page).
  std::uint8_t* MapView(std::uint64_t offset, std::uint64_t length, bool populate = false) const;
  void UnmapView(std::uint8_t* view, std::uint64_t length) const;
  // Starts writing the view's dirty pages back to the file.
  static void FlushView(std::uint8_t* view, std::uint64_t length);

 private:
  // One page with guard pages, else 0; the address space a view of
  // `length` bytes takes, guards included.
  std::uint64_t GuardPageBytes() const;
  std::uint64_t ReservedBytes(std::uint64_t length) const;

  int fd_ = -1;
  bool guardPages_ = false;
};

}  // namespace tarvel
