#pragma once
// How two folders stand to each other, after resolving links: the same
// folder however it is spelled, or one inside the other. Outputs written
// into either case could land on input files, so the window and
// tarvel-batch both refuse such a pair.

#include <filesystem>

namespace tarvel {

// Absolute and lexically normal, without a trailing separator (a root
// keeps its own).
std::filesystem::path CleanFolder(const std::filesystem::path& folder);

// "in", "./in/" and a link to it are the same folder. Folders that do not
// exist (yet) are compared by their resolved spelling.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// One folder inside the other, or the same folder.
bool NestedFolders(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tarvel
