#pragma once
// An opened folder that outputs are written into. Every step of putting a
// file there (creating it, replacing or not replacing what is there,
// flushing) goes through the open handle, never through the folder's path
// again: what was checked about the opened folder (which folder it is,
// where it lies) still holds when the file lands, whatever becomes of the
// path meanwhile (a folder swapped for a link, a mount over it).
//
// The operating system's calls for this live here and nowhere else:
// output_folder_posix.cpp (openat, O_NOFOLLOW, renameat2 on the folder's
// descriptor) and output_folder_win32.cpp (a handle that pins the folder,
// file ids, MoveFileExW). Thread-safe for concurrent const use.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvel {

// Which folder a handle or path leads to: the same folder reached by any
// path (a link, a bind mount) has the same identity.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FolderIdentity&) const = default;
};

// The identity of the folder `path` leads to (links followed), if any.
std::optional<FolderIdentity> IdentityOf(const std::filesystem::path& path);

// How moving a finished file onto its final name went.
enum class Placed {
  Done,
  TargetExists,  // not replacing: the name was taken (the file is left where it was)
  Failed,
};

class OutputFolder {
 public:
  OutputFolder() = default;  // none open
  ~OutputFolder();
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Opens the folder at `path`, links followed (a folder the user named).
  static OutputFolder Open(const std::filesystem::path& path, std::error_code& ec);

  // How a subfolder is reached.
  struct Child;
  // Opens the subfolder `name` (one component), making it first when it is
  // missing and `create` is set. A link there is followed, and the result
  // says so: what it leads to is not known to lie below this folder.
  Child OpenChild(const std::filesystem::path& name, bool create, std::error_code& ec) const;

  // A second handle on the same folder.
  OutputFolder Duplicate() const;

  bool IsOpen() const { return fd_ >= 0; }
  // The path it was opened by, for messages only.
  const std::filesystem::path& Path() const { return path_; }
  FolderIdentity Identity() const;
  // This folder's identity, then its parent's and so on up to the root of
  // the file system, as the folders really lie (".." of each), whatever
  // path led here.
  std::vector<FolderIdentity> Lineage() const;

  // Creates `name` exclusively (never over an existing name, never through
  // a link) for writing, with the lock of an owned file (owned_file.h).
  // Returns the descriptor, or -1 with errno set (EEXIST, EAGAIN: try
  // another name).
  int CreateOwnedFile(const std::filesystem::path& name) const;
  // True when opening `name` for writing would be allowed (or it does not
  // exist) and the folder's entries may be changed.
  bool MayReplace(const std::filesystem::path& name) const;
  // Moves the file `from` onto `to`, replacing what is there or not.
  Placed Place(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) const;
  bool Remove(const std::filesystem::path& name) const;
  // Makes the folder's entries (a rename into it) durable.
  bool Flush() const;

 private:
  OutputFolder(int fd, std::filesystem::path path, bool searchOnly);

  int fd_ = -1;
  bool searchOnly_ = false;  // a folder we may enter and write but not list: cannot be flushed
  std::filesystem::path path_;
};

struct OutputFolder::Child {
  OutputFolder folder;  // not open on failure
  bool throughLink = false;
};

}  // namespace tarvel
