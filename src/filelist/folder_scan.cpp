/*
 * Turns folders and file paths into rows of the file list, and fills in output times for rows
 * already there. A scan gathers one block of rows per folder and puts the blocks at the top in
 * reverse; rows made from given paths are sorted into that same order and go to the end. Both
 * build their rows through MakeRow and share one name order. File paths are later rebuilt from the
 * subfolder and name cells, so these must hold the whole relative path.
 */
#include "filelist/folder_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"

namespace tarvel {
namespace fs = std::filesystem;

namespace {

// Bytes compare unsigned, as UTF-8 sorts: the order is the same whether
// the platform's char is signed or not.
unsigned char LowerAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Only A to Z are folded; other bytes compare by value. Names that fold alike, such as "A.wav" and
// "a.wav", fall through to the plain compare, so only identical names count as equal and "A.wav"
// comes first.
bool LessCaseInsensitive(const std::string& a, const std::string& b) {
  const auto byLower = [](char x, char y) { return LowerAscii(x) < LowerAscii(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLower)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLower)) return false;
  return a < b;  // same letters: a fixed order all the same
}

struct Entry {
  std::string name;  // UTF-8
  fs::path path;
  bool isDirectory = false;  // also a link to one
  bool isLink = false;
  platform::EntryFacts facts;
  std::error_code typeError;  // set when the type could not be told
};

// The entries of one folder in name order; an unreadable folder has none.
std::vector<Entry> ListFolder(const fs::path& folder, std::error_code& ec) {
  std::vector<Entry> entries;
  for (platform::FolderEntry& listed : platform::ListFolder(folder, ec)) {
    Entry entry;
    entry.name = Utf8FromPath(listed.name);
    entry.path = folder / listed.name;
    entry.isDirectory = listed.facts.type == fs::file_type::directory;
    entry.isLink = listed.isLink;
    entry.facts = listed.facts;
    entry.typeError = listed.typeError;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return LessCaseInsensitive(a.name, b.name); });
  return entries;
}

FileRow MakeRow(const Entry& entry, const std::string& subfolder) {
  FileRow row;
  row.cells[kColName] = entry.name;
  row.cells[kColLength] = LengthText(entry.facts.size);
  if (entry.facts.lastWrite) row.cells[kColInputTime] = LocalTimeText(*entry.facts.lastWrite);
  row.cells[kColSubfolder] = subfolder;
  return row;
}

class Scanner {
 public:
  // The pattern's text and the callback are referred to, not copied, so both must outlive the
  // scanner.
  Scanner(const fs::path& root, std::string_view pattern, std::vector<ScanSkip>* skipped,
          const std::function<void()>& eachFolder)
      : pattern_(pattern), skipped_(skipped), eachFolder_(eachFolder) {
    std::error_code ec;
    rootCanonical_ = platform::RealPath(root, ec);
  }

  // Blocks in visiting order; the list shows them in reverse.
  std::vector<std::vector<FileRow>> blocks;

  // Stores the folder's own block before entering any subfolder; the caller relies on this when it
  // reverses the blocks to get the final order.
  void Visit(const fs::path& folder, const std::string& subfolder) {
    std::error_code ec;
    const fs::path canonical = platform::RealPath(folder, ec);
    // The real path is the key, so a folder reached both directly and through a link is listed
    // once. When it cannot be resolved the folder is still tried, and a failing listing is
    // reported below.
    if (!ec && !visited_.insert(canonical).second) return;
    if (eachFolder_) eachFolder_();
    std::error_code listError;
    const std::vector<Entry> entries = ListFolder(folder, listError);
    if (listError) Skip(folder, listError);
    std::vector<FileRow> block;
    for (const Entry& entry : entries) {
      if (entry.isDirectory) continue;
      if (MatchesPattern(entry.name, pattern_)) {
        block.push_back(MakeRow(entry, subfolder));
      } else if (entry.typeError && entry.typeError != std::errc::no_such_file_or_directory) {
        Skip(entry.path, entry.typeError);
      }
    }
    blocks.push_back(std::move(block));
    for (const Entry& entry : entries) {
      if (entry.isDirectory && ShouldEnter(entry)) {
        Visit(entry.path, subfolder + entry.name + static_cast<char>(fs::path::preferred_separator));
      }
    }
  }

 private:
  // A link into the scanned tree would list its files twice (or loop).
  bool ShouldEnter(const Entry& directory) const {
    if (!directory.isLink) return true;
    std::error_code ec;
    const fs::path target = platform::RealPath(directory.path, ec);
    if (ec || rootCanonical_.empty()) return false;
    // Compared part by part, not as text: with the root /music, the target /music/live uses up all
    // root parts and is refused, while /music2 differs and is entered. A link to a folder above
    // the root is entered too; visited_ then stops the walk where it comes back to the root.
    const auto [rootEnd, targetPos] = std::mismatch(rootCanonical_.begin(), rootCanonical_.end(),
                                                    target.begin(), target.end());
    (void)targetPos;
    return rootEnd != rootCanonical_.end();
  }

  void Skip(const fs::path& path, std::error_code error) {
    if (skipped_ != nullptr) skipped_->push_back({path, error});
  }

  std::string_view pattern_;
  std::vector<ScanSkip>* skipped_;
  const std::function<void()>& eachFolder_;
  fs::path rootCanonical_;
  std::set<fs::path> visited_;
};

// Works on the path texts alone, without the disk. With / as the separator and /in as the input
// folder, /in/live gives "live/" and /in itself an empty text.
std::string SubfolderOf(const fs::path& folder, const fs::path& inputFolder) {
  if (inputFolder.empty() || folder == inputFolder) return {};
  const fs::path relative = folder.lexically_relative(inputFolder);
  if (relative.empty() || relative == ".") return {};
  std::string text = Utf8FromPath(relative.lexically_normal());
  if (text.empty() || text.back() != static_cast<char>(fs::path::preferred_separator)) {
    text += static_cast<char>(fs::path::preferred_separator);
  }
  return text;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative glob with backtracking to the last '*'.
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more character and the rest is tried again. For "a.b.wav" and
      // "*.wav" the star first takes nothing, then "a"; the "." fits but "b" is not "w", so the
      // star grows to "a.b" and the remaining ".wav" fits.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string LengthText(std::uintmax_t fileBytes) {
  // Every file is timed as 44.1 kHz 16-bit stereo, headers included.
  const auto s = static_cast<std::uint64_t>(static_cast<double>(fileBytes) * 8.0 / 1411200.0);
  char text[64];
  std::snprintf(text, sizeof text, "%1llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned long long>((s / 60) % 60), static_cast<unsigned long long>(s % 60));
  return text;
}

std::string LocalTimeText(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

fs::path PathFromUtf8(std::string_view text) {
  // The char8_t string makes the path library read the bytes as UTF-8 on every platform; a plain
  // char string would be taken in the native encoding.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

fs::path RowInputPath(const FileList& list, const FileRow& row) {
  // The cells are joined as text before the conversion, which works because a non-empty subfolder
  // ends in a separator.
  return list.inputFolder / PathFromUtf8(row.cells[kColSubfolder] + row.cells[kColName]);
}

fs::path RowOutputPath(const FileList& list, const FileRow& row) {
  return list.outputFolder / PathFromUtf8(row.cells[kColSubfolder] + row.cells[kColName]);
}

std::uintmax_t RowInputSize(const FileList& list, const FileRow& row) {
  std::error_code ec;
  return platform::FactsOf(RowInputPath(list, row), ec).size;
}

std::optional<fs::file_time_type> ReadableFileTime(const fs::path& path) {
  std::error_code ec;
  const platform::EntryFacts facts = platform::FactsOf(path, ec);
  // Checked before the open, since opening something like a pipe could block.
  if (ec || facts.type != fs::file_type::regular) return std::nullopt;
  std::uint64_t size = 0;
  // Opened only to prove that the file can be read; the size goes unused and the descriptor is
  // closed at once.
  const int fd = platform::OpenForReading(path, size);
  if (fd < 0) return std::nullopt;
  platform::CloseFile(fd);
  return facts.lastWrite;
}

int ScanFolder(FileList& list, const fs::path& folder, std::string_view pattern, std::vector<ScanSkip>* skipped,
               const std::function<void()>& eachFolder) {
  Scanner scanner(folder, pattern, skipped, eachFolder);
  scanner.Visit(folder, SubfolderOf(folder, list.inputFolder));
  std::vector<FileRow> rows;
  // Folders visited as root, a, b end up as b, a, root, ahead of the rows already in the list.
  // Collecting them first lets a single insert shift the old rows once.
  for (auto block = scanner.blocks.rbegin(); block != scanner.blocks.rend(); ++block) {
    std::move(block->begin(), block->end(), std::back_inserter(rows));
  }
  list.rows.insert(list.rows.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return 0;
}

void AddFileRows(FileList& list, const std::vector<fs::path>& relativePaths) {
  struct Listed {
    std::vector<std::string> folders;  // UTF-8, from the input folder down
    Entry entry;
  };
  std::vector<Listed> listed;
  for (const fs::path& relative : relativePaths) {
    Listed file;
    for (const fs::path& part : relative.parent_path()) file.folders.push_back(Utf8FromPath(part));
    file.entry.name = Utf8FromPath(relative.filename());
    file.entry.path = list.inputFolder / relative;
    std::error_code ec;
    file.entry.facts = platform::FactsOf(file.entry.path, ec);
    listed.push_back(std::move(file));
  }
  // A scan visits folders depth first in name order and lists the block of
  // the folder visited last on top.
  const auto visitedEarlier = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      if (a[i] != b[i]) return LessCaseInsensitive(a[i], b[i]);
    }
    return a.size() < b.size();
  };
  std::stable_sort(listed.begin(), listed.end(), [&](const Listed& x, const Listed& y) {
    // The swapped arguments put the folder visited last on top, as reversing the blocks does in a
    // scan; within a folder the names run forwards.
    if (x.folders != y.folders) return visitedEarlier(y.folders, x.folders);
    return LessCaseInsensitive(x.entry.name, y.entry.name);
  });
  for (const Listed& file : listed) {
    std::string subfolder;
    for (const std::string& folder : file.folders) subfolder += folder + static_cast<char>(fs::path::preferred_separator);
    list.rows.push_back(MakeRow(file.entry, subfolder));
  }
}

void RefreshOutputTimes(FileList& list) {
  list.staleOutputFound = false;
  for (FileRow& row : list.rows) {
    const auto outputTime = ReadableFileTime(RowOutputPath(list, row));
    if (!outputTime) continue;
    row.cells[kColOutputTime] = LocalTimeText(*outputTime);
    const auto inputTime = ReadableFileTime(RowInputPath(list, row));
    // Full file times are compared, not the cells, which stop at the minute. Equal times count as
    // stale, and one such row is enough to set the flag for the whole list.
    if (inputTime && *inputTime >= *outputTime) list.staleOutputFound = true;
  }
}

}  // namespace tarvel
