#pragma once
// Read/seek access to a file, so the RIFF walker never needs the whole file
// in memory and never reads past its end.

#include <cstdint>
#include <filesystem>

namespace tarvel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes at the current position and moves past them.
  // Returns the bytes read: fewer than `n` at the end of the data or on an
  // error.
  virtual std::uint64_t Read(void* into, std::uint64_t n) = 0;
  virtual void Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;
};

// A regular file opened for reading. Devices, pipes and folders are refused
// so that nothing can block or hang the reader.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool Open(const std::filesystem::path& path);
  // False when closing reports an error.
  bool Close();

  std::uint64_t Read(void* into, std::uint64_t n) override;
  // Reads up to `n` bytes at `offset` without moving the position; safe to
  // call from several threads at once.
  std::uint64_t ReadAt(std::uint64_t offset, void* into, std::uint64_t n) const;
  void Seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace tarvel
