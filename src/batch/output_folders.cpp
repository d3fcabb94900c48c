/*
 * Makes the folders on the way to an output file and opens the last one, checking every level it
 * opens against the input tree. OpenRowFolder starts from the root's path and then goes down from
 * the folder already open. Its result begins as CannotMake, which the early returns keep unless a
 * level is refused.
 */
#include "batch/output_folders.h"

#include <vector>

#include "platform/folders.h"

namespace tarvel {
namespace fs = std::filesystem;

bool MakeOutputFolders(const fs::path& folder, const std::function<void()>& pumpOne) {
  using String = fs::path::string_type;
  constexpr auto kSep = fs::path::preferred_separator;
  String text = fs::path(folder).make_preferred().native();
  while (!text.empty() && text.back() == kSep) text.pop_back();
  // With this separator the last level ends like the others: /out/a becomes /out/a/ and gives the
  // prefixes /out and /out/a. An empty path becomes a lone separator, and the loop does not run.
  text.push_back(kSep);

  bool result = true;
  String prefix;
  String::size_type position = 0;
  while (prefix + kSep != text) {
    if (pumpOne) pumpOne();
    position = text.find(kSep, position + 1);
    prefix = text.substr(0, position);
    if (platform::EntryExists(prefix)) continue;
    if (prefix.size() == 2 && prefix[1] == ':') continue;
    // An entry that appeared meanwhile counts as made only when it is a
    // folder, which is what we want.
    std::error_code ec;
    platform::MakeFolder(prefix, ec);
    if (ec || platform::FactsOf(prefix, ec).type != fs::file_type::directory) result = false;
  }
  return result;
}

RowFolder OpenRowFolder(const fs::path& root, const fs::path& output, const InputTree& inputs, bool create,
                        const std::function<void()>& pumpOne) {
  RowFolder result;
  std::vector<fs::path> levels;
  for (const fs::path& level : output.parent_path().lexically_relative(root)) {
    if (level == "..") return result;  // not below the root
    if (!level.empty() && level != ".") levels.push_back(level);
  }
  // The result can be dropped: if the root is still missing, Open fails and the status stays
  // CannotMake.
  if (create) MakeOutputFolders(root, pumpOne);
  std::error_code ec;
  OutputFolder folder = OutputFolder::Open(root, ec);
  if (ec) return result;
  bool throughLink = true;  // the root is the user's own path, links and all
  for (std::size_t k = 0;; ++k) {
    if (const auto real = inputs.Holds(folder, throughLink)) {
      result.status = RowFolder::Status::Refused;
      result.realFolder = *real;
      // Adds the levels not yet opened: with levels a and b, and a found to be /in/a, the folder
      // reported is /in/a/b.
      for (std::size_t deeper = k; deeper < levels.size(); ++deeper) result.realFolder /= levels[deeper];
      return result;
    }
    if (k == levels.size()) break;
    if (pumpOne) pumpOne();
    OutputFolder::Child child = folder.OpenChild(levels[k], create, ec);
    if (ec) return result;
    folder = std::move(child.folder);
    throughLink = child.throughLink;
  }
  result.status = RowFolder::Status::Ready;
  result.folder = std::move(folder);
  return result;
}

}  // namespace tarvel
