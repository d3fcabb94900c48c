// What output_folder.h does the same way on every system.
#include "wav/output_folder.h"

#include <utility>

#include "platform/files.h"

namespace tarvel {

OutputFolder::OutputFolder(int fd, std::filesystem::path path, bool searchOnly)
    : fd_(fd), searchOnly_(searchOnly), path_(std::move(path)) {}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) platform::CloseFile(fd_);
}

// The source is left with -1, so its destructor closes nothing and the handle has one owner.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), searchOnly_(other.searchOnly_), path_(std::move(other.path_)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  // Without this test, a self-move would close the handle and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) platform::CloseFile(fd_);
    fd_ = std::exchange(other.fd_, -1);
    searchOnly_ = other.searchOnly_;
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFolder OutputFolder::Duplicate() const {
  // A folder that is not open and a failed duplication both return one that is not open, so
  // callers check IsOpen.
  if (fd_ < 0) return {};
  const int fd = platform::DuplicateFile(fd_);
  if (fd < 0) return {};
  return OutputFolder(fd, path_, searchOnly_);
}

}  // namespace tarvel
