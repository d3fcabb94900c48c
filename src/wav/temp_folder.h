#pragma once
// A process's own folder for the sample store's temporary files,
// "<prefix><pid>-<tag>" in a base folder. It is made new and private, and
// holds a lock file for as long as the process lives (wav/owned_file.h),
// so a later start can collect what a crash or kill -9 left behind and
// leave a live process's folder alone. The window and tarvel-batch both
// keep their stores this way, under prefixes of their own.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace tarvel {

using platform::SystemTempFolder;

inline constexpr const char* kTempFolderLock = "tarvel.lock";

class TempFolder {
 public:
  // "<base>/<prefix><pid>-<tag>" for this process. Never a name that
  // existed (a folder left there, or a link planted in its place):
  // nothing then, nor when the folder cannot be made.
  static std::optional<TempFolder> Make(const std::filesystem::path& base, std::string_view prefix,
                                        std::string_view tag);
  // The name Make gives that folder.
  static std::filesystem::path PathFor(const std::filesystem::path& base, std::string_view prefix,
                                       std::string_view tag);
  // The same as Make, with a random tag, tried until a free name is found.
  static std::optional<TempFolder> MakeUnique(const std::filesystem::path& base, std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Removes the store's temporary files and the lock, then the folder if
  // that left it empty: anything else in it stays.
  ~TempFolder();

  const std::filesystem::path& Path() const { return path_; }
  // What removing it at once takes (the store's files and the lock), for
  // a cleanup that cannot wait for the destructor.
  std::vector<std::filesystem::path> Files() const;

 private:
  TempFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
  void Remove();

  std::filesystem::path path_;
  int lock_ = -1;
};

// Removes the folders in `base` that dead processes left: named
// "<prefix><pid>-<tag>" (tag: digits and small letters), real folders of
// this user, whose lock is free, or which have no lock while no process
// <pid> exists. Only the store's files and the lock are removed, then the
// folder if empty. Returns how many folders went.
int CollectLeftoverTempFolders(const std::filesystem::path& base, std::string_view prefix);

}  // namespace tarvel
