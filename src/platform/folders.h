#pragma once
// Folders and what lies in them, as the system tells it: one folder's
// entries, what a path leads to, its real path, making a folder. On
// Windows every call takes the path in the form win32_util.h's SystemPath
// gives (\\?\ once it is long or a name ends in a dot or a space), so that
// a deep tree and a name made elsewhere are reached as they stand;
// std::filesystem there goes through the C runtime, held to MAX_PATH and
// trimming such names.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvel::platform {

// What a path leads to, links followed. `type` is file_type::not_found
// when nothing is there (a link to nothing included), file_type::none when
// it could not be told. `size` is a regular file's, 0 for anything else.
struct EntryFacts {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::uintmax_t size = 0;
  std::optional<std::filesystem::file_time_type> lastWrite;
};

struct FolderEntry {
  std::filesystem::path name;  // one component
  // The entry itself is a symbolic link, or on Windows a junction or
  // another reparse point that stands for a name elsewhere.
  bool isLink = false;
  EntryFacts facts;            // of what it leads to
  std::error_code typeError;   // set when that could not be told
};

// The entries of `folder` in the system's order, "." and ".." left out;
// none, with `ec` set, when it cannot be listed.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, std::error_code& ec);

// What `path` leads to; `ec` set when that could not be told.
EntryFacts FactsOf(const std::filesystem::path& path, std::error_code& ec);

// True when there is an entry at `path`, also a link to nothing.
bool EntryExists(const std::filesystem::path& path);

// The absolute path of what `path` leads to, links resolved; empty with
// `ec` set when it does not exist. Where the system cannot tell (Wine, for
// a name ending in a dot), the absolute path as spelled.
std::filesystem::path RealPath(const std::filesystem::path& path, std::error_code& ec);

// `path` made absolute as the system reads a path its user typed: on
// Windows a name's trailing dots and spaces go ("C:\out." is "C:\out" there,
// in every program); elsewhere std::filesystem::absolute.
std::filesystem::path AbsolutePath(const std::filesystem::path& path, std::error_code& ec);

// Makes the folder `folder` in a parent that exists. False when nothing
// was made: with `ec` clear when a folder is there already.
bool MakeFolder(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace tarvel::platform
