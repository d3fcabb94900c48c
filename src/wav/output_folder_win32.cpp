// Windows's side of output_folder.h. The folder's handle is opened without
// FILE_SHARE_DELETE: while it is held, Windows refuses to rename or remove
// the folder (or a folder above it), so the path the handle reports keeps
// leading to the very folder that was checked, and every step goes through
// that path (in its \\?\ form: long paths work, names are taken as they
// stand). Which folder it is comes from its file id.
#include <cerrno>

#include "platform/files.h"
#include "platform/win32_util.h"
#include "wav/output_folder.h"
#include "wav/owned_file.h"

namespace tarvel {
namespace {

using platform::SystemPath;

// How long, in all, a replace refused for an open target is tried again
// (1 + 2 + ... + 512 ms).
constexpr DWORD kReplaceWaitMs = 512;

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

FolderIdentity IdentityFrom(const platform::FileId& id) { return {id.volume, id.index}; }

// A folder's handle: links followed unless `noFollow`, and then a link
// opens as itself. INVALID_HANDLE_VALUE with errno set on failure.
HANDLE OpenFolderHandle(const std::wstring& path, bool noFollow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE folder = ::CreateFileW(path.c_str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
  if (folder == INVALID_HANDLE_VALUE) platform::FailWith(::GetLastError());
  return folder;
}

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path the system has for an open handle, \\?\ form.
std::filesystem::path FinalPath(HANDLE handle, const std::filesystem::path& openedBy) {
  return std::filesystem::path(platform::FinalPathOf(handle, openedBy));
}

// The name a no-replace move found taken. A folder there is no output to
// keep: the move fails, as a rename onto a folder would.
Placed Taken(const std::wstring& path) {
  return IsFolder(::GetFileAttributesW(path.c_str())) ? Placed::Failed : Placed::TargetExists;
}

// The opened handle as a descriptor when it names a folder; otherwise -1
// with `ec` set, the handle closed.
int AdoptFolder(HANDLE folder, std::error_code& ec) {
  if (folder != INVALID_HANDLE_VALUE && !IsFolder(AttributesOf(folder))) {
    ::CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
    errno = ENOTDIR;
  }
  const int fd = folder == INVALID_HANDLE_VALUE ? -1 : platform::AdoptHandle(folder);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
  } else {
    ec.clear();
  }
  return fd;
}

}  // namespace

std::optional<FolderIdentity> IdentityOf(const std::filesystem::path& path) {
  HANDLE folder = OpenFolderHandle(SystemPath(path), false);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  platform::FileId id;
  const bool known = IsFolder(AttributesOf(folder)) && platform::IdOf(folder, id);
  ::CloseHandle(folder);
  if (!known) return std::nullopt;
  return IdentityFrom(id);
}

OutputFolder OutputFolder::Open(const std::filesystem::path& path, std::error_code& ec) {
  const int fd = AdoptFolder(OpenFolderHandle(SystemPath(path), false), ec);
  if (fd < 0) return {};
  return OutputFolder(fd, path, false);
}

OutputFolder::Child OutputFolder::OpenChild(const std::filesystem::path& name, bool create,
                                            std::error_code& ec) const {
  Child child;
  const std::filesystem::path real = FinalPath(platform::HandleOf(fd_), path_);
  if (real.empty()) {
    ec.assign(EBADF, std::generic_category());
    return child;
  }
  const std::wstring full = SystemPath(real / name);
  HANDLE folder = OpenFolderHandle(full, true);
  if (folder == INVALID_HANDLE_VALUE && errno == ENOENT && create) {
    // Another run may make it at the same moment: then it is there too.
    if (::CreateDirectoryW(full.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) {
      folder = OpenFolderHandle(full, true);
    }
  }
  if (folder != INVALID_HANDLE_VALUE && (AttributesOf(folder) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link or junction, opened as itself above: follow it now.
    ::CloseHandle(folder);
    folder = OpenFolderHandle(full, false);
    child.throughLink = folder != INVALID_HANDLE_VALUE;
  }
  const int fd = AdoptFolder(folder, ec);
  if (fd < 0) {
    child.throughLink = false;
    return child;
  }
  child.folder = OutputFolder(fd, path_ / name, false);
  return child;
}

FolderIdentity OutputFolder::Identity() const {
  platform::FileId id;
  if (fd_ < 0 || !platform::IdOf(platform::HandleOf(fd_), id)) return {};
  return IdentityFrom(id);
}

std::vector<FolderIdentity> OutputFolder::Lineage() const {
  std::vector<FolderIdentity> lineage;
  if (fd_ < 0) return lineage;
  lineage.push_back(Identity());
  // The folders above, as they really lie: the handle's own path, which
  // no link spells.
  std::filesystem::path at = FinalPath(platform::HandleOf(fd_), path_);
  for (int depth = 0; !at.empty() && depth < 4096; ++depth) {
    const std::filesystem::path parent = at.parent_path();
    if (parent == at || !parent.has_relative_path()) break;
    const auto identity = IdentityOf(parent);
    if (!identity || *identity == lineage.back()) break;
    lineage.push_back(*identity);
    at = parent;
  }
  // The drive's root last, as POSIX ends with "/".
  if (!at.empty()) {
    if (const auto root = IdentityOf(at.root_path()); root && *root != lineage.back()) lineage.push_back(*root);
  }
  return lineage;
}

int OutputFolder::CreateOwnedFile(const std::filesystem::path& name) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  const std::filesystem::path real = FinalPath(platform::HandleOf(fd_), path_);
  if (real.empty()) {
    errno = EBADF;
    return -1;
  }
  return tarvel::CreateOwnedFile(real / name);
}

bool OutputFolder::MayReplace(const std::filesystem::path& name) const {
  if (fd_ < 0) return false;
  const std::filesystem::path real = FinalPath(platform::HandleOf(fd_), path_);
  if (real.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(SystemPath(real / name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

Placed OutputFolder::Place(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) const {
  if (fd_ < 0) return Placed::Failed;
  const std::filesystem::path real = FinalPath(platform::HandleOf(fd_), path_);
  if (real.empty()) return Placed::Failed;
  const std::wstring source = SystemPath(real / from);
  const std::wstring target = SystemPath(real / to);
  // Write-through: the call returns once the move is on the disk. An
  // output another program holds open cannot be replaced: the move fails
  // and the old file stays. Windows replaces no file that is open at all,
  // and another run (or a virus scanner) opens one for a moment to read its
  // time or identity: such a refusal is tried again for a short while.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  for (DWORD wait = 1;; wait *= 2) {
    if (::MoveFileExW(source.c_str(), target.c_str(), flags)) return Placed::Done;
    const DWORD error = ::GetLastError();
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return Taken(target);
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!replace || !held || wait > kReplaceWaitMs) return Placed::Failed;
    ::Sleep(wait);
  }
}

bool OutputFolder::Remove(const std::filesystem::path& name) const {
  if (fd_ < 0) return false;
  const std::filesystem::path real = FinalPath(platform::HandleOf(fd_), path_);
  return !real.empty() && ::DeleteFileW(SystemPath(real / name).c_str()) != 0;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH has made the move durable already;
// Windows flushes no folder handle opened without write access.
bool OutputFolder::Flush() const { return fd_ >= 0; }

}  // namespace tarvel
