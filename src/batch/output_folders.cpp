#include "batch/output_folders.h"

namespace tarvel {
namespace fs = std::filesystem;

bool MakeOutputFolders(const fs::path& folder, const std::function<void()>& pumpOne) {
  using String = fs::path::string_type;
  constexpr auto kSep = fs::path::preferred_separator;
  String text = fs::path(folder).make_preferred().native();
  while (!text.empty() && text.back() == kSep) text.pop_back();
  text.push_back(kSep);

  bool result = true;
  String prefix;
  String::size_type position = 0;
  while (prefix + kSep != text) {
    if (pumpOne) pumpOne();
    position = text.find(kSep, position + 1);
    prefix = text.substr(0, position);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(prefix, ec))) continue;
    if (prefix.size() == 2 && prefix[1] == ':') continue;
    // create_directory also reports an entry that appeared meanwhile as
    // a success only when it is a folder, which is what we want.
    fs::create_directory(prefix, ec);
    if (ec || !fs::is_directory(prefix, ec)) result = false;
  }
  return result;
}

}  // namespace tarvel
