/*
 * Reads a file through a platform descriptor. Read is ReadAt at the stored position, which it then
 * advances; ReadAt itself changes no member.
 */
#include "wav/byte_source.h"

#include "platform/files.h"

namespace tarvel {

FileSource::~FileSource() { Close(); }

bool FileSource::Open(const std::filesystem::path& path) {
  Close();
  std::uint64_t size = 0;
  const int fd = platform::OpenForReading(path, size);
  if (fd < 0) return false;
  fd_ = fd;
  position_ = 0;
  size_ = size;
  return true;
}

bool FileSource::Close() {
  if (fd_ < 0) return true;
  const bool closed = platform::CloseFile(fd_);
  // Forgotten even when closing failed, so the destructor cannot close the same number again.
  fd_ = -1;
  return closed;
}

std::uint64_t FileSource::Read(void* into, std::uint64_t n) {
  const std::uint64_t done = ReadAt(position_, into, n);
  position_ += done;
  return done;
}

std::uint64_t FileSource::ReadAt(std::uint64_t offset, void* into, std::uint64_t n) const {
  if (fd_ < 0) return 0;
  return platform::ReadAt(fd_, offset, into, n);
}

}  // namespace tarvel
