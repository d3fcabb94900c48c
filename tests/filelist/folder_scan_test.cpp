/*
 * Scans small trees of files built in temporary folders and compares the resulting cells: name,
 * subfolder, length and times. Touch lays the files, ScanRoot fills a FileList from them, and
 * Column pulls out one cell per row from top to bottom, so a single comparison pins both content
 * and order. Tests that need rows already present, a list of skipped folders or a callback call
 * ScanFolder themselves. The output times are a second step on the same list: RefreshOutputTimes
 * works on the rows a scan has left and on the list's output folder.
 */
#include "filelist/folder_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <algorithm>

#include "support/test_support.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// The stream is a temporary, so it is closed before resize_file sets the final size. The content
// is no complete WAV file, which is enough where only name, size and time are looked at.
void Touch(const fs::path& path, std::uintmax_t size = 100) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "RIFF";
  fs::resize_file(path, size);
}

std::vector<std::string> Column(const FileList& list, int column) {
  std::vector<std::string> cells;
  for (const FileRow& row : list.rows) cells.push_back(row.cells[column]);
  return cells;
}

FileList ScanRoot(const fs::path& root) {
  FileList list;
  list.inputFolder = root;
  EXPECT_EQ(ScanFolder(list, root, "*.wav"), 0);
  return list;
}

// "yyyy/mm/dd hh:mm"
bool LooksLikeTime(const std::string& text) {
  const std::string shape = "dddd/dd/dd dd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  }
  return true;
}

// Subfolder cells end with the platform's separator, so a cell can be joined to the name directly;
// files right in the scanned folder have an empty cell.
const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

TEST(FolderScan, BlocksOfLaterFoldersGoOnTopDepthFirst) {
  TempDir dir;
  const fs::path r = dir / "R";
  for (const char* name : {"r2.wav", "r1.wav", "A/a2.wav", "A/a1.wav", "A/A1/x.wav", "B/b1.wav"}) Touch(r / name);

  // The scan reads R, A, A/A1 and then B, and puts each folder's block above the rows so far: r1
  // r2 first, then a1 a2 on top, then x, then b1. Within a block the names ascend.
  const FileList list = ScanRoot(r);

  EXPECT_EQ(Column(list, kColName), (std::vector<std::string>{"b1.wav", "x.wav", "a1.wav", "a2.wav", "r1.wav", "r2.wav"}));
  EXPECT_EQ(Column(list, kColSubfolder),
            (std::vector<std::string>{"B" + kSep, "A" + kSep + "A1" + kSep, "A" + kSep, "A" + kSep, "", ""}));
  EXPECT_EQ(list.RowCount(), 6);
  for (const FileRow& row : list.rows) {
    EXPECT_EQ(RowInputPath(list, row).filename().string(), row.cells[kColName]);
    EXPECT_TRUE(fs::exists(RowInputPath(list, row)));
  }
}

// Files named one by one are listed as a scan of their folder lists them.
TEST(AddFileRows, ListsNamedFilesInTheScansOrder) {
  TempDir dir;
  const fs::path r = dir / "R";
  for (const char* name : {"r2.wav", "r1.wav", "A/a2.wav", "A/a1.wav", "A/A1/x.wav", "A/b/y.wav", "B/b1.wav",
                           "a0/z.wav", "B/deep/er/d.wav", "\xc3\xa9/e.wav"}) {
    Touch(r / name);
  }
  const FileList scanned = ScanRoot(r);
  std::vector<fs::path> relative;
  for (const FileRow& row : scanned.rows) relative.push_back(PathFromUtf8(row.cells[kColSubfolder] + row.cells[kColName]));
  // Turned round and with two entries exchanged, the input is neither in the list's order nor in
  // its exact reverse, so AddFileRows has to find the order itself.
  std::reverse(relative.begin(), relative.end());
  std::swap(relative[2], relative[7]);

  FileList named;
  named.inputFolder = r;
  AddFileRows(named, relative);
  ASSERT_EQ(named.RowCount(), scanned.RowCount());
  for (int i = 0; i < named.RowCount(); ++i) EXPECT_EQ(named.rows[i].cells, scanned.rows[i].cells) << i;

  // A part of them, and a file that is not there: in the same order, with a row of its own.
  FileList some;
  some.inputFolder = r;
  AddFileRows(some, {"r1.wav", "A/gone.wav", "B/deep/er/d.wav", "A/A1/x.wav"});
  EXPECT_EQ(Column(some, kColName), (std::vector<std::string>{"d.wav", "x.wav", "gone.wav", "r1.wav"}));
  EXPECT_EQ(some.rows[2].cells[kColSubfolder], "A" + kSep);
  EXPECT_EQ(some.rows[2].cells[kColLength], "0:00:00");
  EXPECT_EQ(some.rows[2].cells[kColInputTime], "");
}

TEST(FolderScan, NamesSortByUnsignedBytesAfterAsciiCaseFolding) {
  TempDir dir;
  const fs::path r = dir / "R";
  // Bytes decide after folding: "10" precedes "2" because '1' is below '2', and banana precedes
  // Zebra only because case is folded. The UTF-8 lead bytes C3, E3 and E6 follow ASCII only when
  // read as unsigned. One literal is split after its second escape, which would otherwise take in
  // the b and e that follow as hex digits.
  const std::vector<std::string> sorted = {
      "10.wav", "2.wav", "Apple.wav", "banana.wav", "Zebra.wav", "\xc3\xa9t\xc3\xa9.wav",
      "\xc3\xbc" "ber.wav", "\xe3\x81\x82\xe3\x81\x84.wav", "\xe6\x9b\xb2.wav"};
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) Touch(r / PathFromUtf8(*it));

  EXPECT_EQ(Column(ScanRoot(r), kColName), sorted);
}

TEST(FolderScan, CallsBackOnceBeforeEachFolderItReads) {
  TempDir dir;
  const fs::path r = dir / "R";
  for (const char* name : {"a.wav", "A/b.wav", "A/A1/c.wav", "B/d.wav", "C/notes.txt"}) Touch(r / name);
  FileList list;
  list.inputFolder = r;
  int folders = 0;
  ScanFolder(list, r, "*.wav", nullptr, [&] { ++folders; });
  EXPECT_EQ(folders, 5);
  EXPECT_EQ(list.RowCount(), 4);
}

TEST(FolderScan, MatchesCaseInsensitivelyAndScansDirectoriesNamedLikeFiles) {
  TempDir dir;
  const fs::path r = dir / "R";
  Touch(r / "Song.WAV");
  Touch(r / "zeta.wav");
  Touch(r / ".hidden.wav");
  Touch(r / "notes.txt");
  Touch(r / "song.wav.bak");
  Touch(r / "take.wav" / "inner.wav");
  Touch(r / ".secret" / "deep.wav");

  FileList list;
  list.inputFolder = r;
  list.rows.push_back(FileRow{});
  list.rows.back().cells[kColName] = "older-row";
  ScanFolder(list, r, "*.wav");

  // The root's three names lie just above the older row, then comes .secret, then take.wav, which
  // is entered as a folder and yields no row of its own. song.wav.bak is left out because the
  // pattern must cover the whole name.
  EXPECT_EQ(Column(list, kColName),
            (std::vector<std::string>{"inner.wav", "deep.wav", ".hidden.wav", "Song.WAV", "zeta.wav", "older-row"}));
  EXPECT_EQ(list.rows[0].cells[kColSubfolder], "take.wav" + kSep);
}

TEST(FolderScan, PatternMatching) {
  const struct {
    const char* name;
    bool match;
  } cases[] = {{"a.wav", true}, {"A.WaV", true}, {".wav", true}, {"a.wav.txt", false},
               {"a.wave", false}, {"wav", false}, {"x.wav.wav", true}};
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.name, "*.wav"), c.match) << c.name;
  EXPECT_TRUE(MatchesPattern("ab", "a?"));
  EXPECT_FALSE(MatchesPattern("abc", "a?"));
}

TEST(FolderScan, LengthCellCountsEveryFileAsCdStereo) {
  const struct {
    std::uintmax_t bytes;
    const char* text;
  } cases[] = {{0, "0:00:00"}, {10584044, "0:01:00"}, {10584000 - 1, "0:00:59"},
               {176400ull * 3661, "1:01:01"}, {176400ull * 36000 * 3, "30:00:00"}};
  // A second is 44100 x 2 x 2 = 176400 bytes, and fractions are dropped: 10584044 / 176400 is just
  // over 60 and gives 0:01:00, while one byte under 10584000 gives 0:00:59. Hours run past 24, and
  // the last size, about 19 billion bytes, needs more than 32 bits.
  for (const auto& c : cases) EXPECT_EQ(LengthText(c.bytes), c.text) << c.bytes;

  TempDir dir;
  Touch(dir / "mono.wav", 10584044);
  const FileList list = ScanRoot(dir.path());
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.rows[0].cells[kColLength], "0:01:00");
  EXPECT_TRUE(LooksLikeTime(list.rows[0].cells[kColInputTime])) << list.rows[0].cells[kColInputTime];
  EXPECT_EQ(list.rows[0].cells[kColInputTime], LocalTimeText(fs::last_write_time(dir / "mono.wav")));
}

// Windows's usual path form stops at 260 characters and trims a name's
// trailing dot ("sub." from a share or WSL would become "sub"): the scan,
// the sizes, the times and the outputs' times reach such paths as they are.
TEST(FolderScan, ReachesPathsPastTheLimitAndNamesEndingInADot) {
  TempDir dir;
  const fs::path r = dir / "R";
  fs::path deep = r;
  // Each level adds 41 characters, so the whole path passes 260 while every single name stays
  // short enough for common file systems.
  for (char level = 'a'; deep.native().size() < 300; ++level) deep /= std::string(40, level);
  const std::string deepBelow = deep.lexically_relative(r).string() + kSep;
  for (const fs::path& folder : {deep, r / "sub.", r / "sub"}) testing::MakeFoldersExactly(folder);
  constexpr std::size_t kSecond = 176400;
  testing::WriteFileBytes(testing::ExactPath(deep / "long.wav"), std::vector<std::uint8_t>(2 * kSecond));
  testing::WriteFileBytes(testing::ExactPath(r / "sub." / "fine.wav"), std::vector<std::uint8_t>(3 * kSecond));
  testing::WriteFileBytes(testing::ExactPath(r / "sub" / "plain.wav"), std::vector<std::uint8_t>(kSecond));

  FileList list = ScanRoot(r);

  EXPECT_EQ(Column(list, kColName), (std::vector<std::string>{"fine.wav", "plain.wav", "long.wav"}));
  EXPECT_EQ(Column(list, kColSubfolder), (std::vector<std::string>{"sub." + kSep, "sub" + kSep, deepBelow}));
  EXPECT_EQ(Column(list, kColLength), (std::vector<std::string>{"0:00:03", "0:00:01", "0:00:02"}));
  for (const FileRow& row : list.rows) EXPECT_TRUE(LooksLikeTime(row.cells[kColInputTime])) << row.cells[kColName];
  EXPECT_EQ(RowInputSize(list, list.rows[0]), 3 * kSecond);
  EXPECT_EQ(RowInputSize(list, list.rows[2]), 2 * kSecond);

  // Outputs at the deep path and in "sub", none in "sub.".
  list.outputFolder = dir / "out";
  testing::MakeFoldersExactly(list.outputFolder / deepBelow);
  testing::MakeFoldersExactly(list.outputFolder / "sub");
  testing::WriteFileBytes(testing::ExactPath(list.outputFolder / deepBelow / "long.wav"), {1});
  // A decoy: if the dot of "sub." were trimmed, row 0 would find this file and take its time.
  testing::WriteFileBytes(testing::ExactPath(list.outputFolder / "sub" / "fine.wav"), {1});
  RefreshOutputTimes(list);
  EXPECT_EQ(list.rows[0].cells[kColOutputTime], "") << "sub.\\fine.wav has no output; sub\\fine.wav is another file";
  EXPECT_TRUE(LooksLikeTime(list.rows[2].cells[kColOutputTime])) << list.rows[2].cells[kColOutputTime];
}

TEST(FolderScan, FolderLinksNeverLeadBackIntoTheTree) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  TempDir dir;
  const fs::path r = dir / "R";
  Touch(r / "top.wav");
  Touch(r / "sub" / "in.wav");
  Touch(dir / "elsewhere" / "far.wav");
  fs::create_directory_symlink(r, r / "sub" / "loop");
  fs::create_directory_symlink(r / "sub", r / "again");
  fs::create_directory_symlink(dir / "elsewhere", r / "outside");
  fs::create_directory_symlink(dir / "elsewhere", r / "outside2");

  const FileList list = ScanRoot(r);

  // Sorted, since in.wav can be reached through sub or again, and far.wav through either outside
  // link. The test fixes only that each comes up once, not by which path.
  std::vector<std::string> names = Column(list, kColName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"far.wav", "in.wav", "top.wav"}));
}

// What the scan cannot read is named, not silently left out; the rows
// are those it gave before.
TEST(FolderScan, FoldersThatCannotBeReadAreReported) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX: permission bits, PATH_MAX and links that loop";
#else
  TempDir dir;
  const fs::path r = dir / "R";
  Touch(r / "top.wav");
  Touch(r / "deep" / "near.wav");
  const fs::path tooDeep = r / "deep" / testing::MakeTooDeepFolder(r / "deep", "far.wav");
  // A link to itself cannot be resolved and is reported, while the dangling one below is not
  // expected among the skips.
  fs::create_directory_symlink("loop", r / "loop");
  fs::create_symlink("nowhere", r / "dangling");
  // Root reads folders whatever their permission bits, so the closed folder is made and expected
  // only for other users.
  const bool root = ::geteuid() == 0;
  if (!root) {
    Touch(r / "closed" / "hidden.wav");
    fs::permissions(r / "closed", fs::perms::none);
  }

  FileList list;
  list.inputFolder = r;
  std::vector<ScanSkip> skipped;
  ScanFolder(list, r, "*.wav", &skipped);

  EXPECT_EQ(Column(list, kColName), (std::vector<std::string>{"near.wav", "top.wav"}));
  fs::path firstTooLong = r / "deep";
  // Finds the first folder whose path no longer fits. PATH_MAX counts the terminating null, so a
  // path of exactly PATH_MAX characters is already too long, hence >=. Only this folder is
  // expected, not those below it.
  for (const auto& level : tooDeep.lexically_relative(r / "deep")) {
    firstTooLong /= level;
    if (firstTooLong.native().size() >= PATH_MAX) break;
  }
  std::map<fs::path, std::string> expected{{r / "loop", "Too many levels of symbolic links"},
                                           {firstTooLong, "File name too long"}};
  if (!root) expected[r / "closed"] = "Permission denied";
  std::map<fs::path, std::string> got;
  for (const ScanSkip& skip : skipped) got[skip.path] = skip.error.message();
  EXPECT_EQ(got, expected);
#endif
}

TEST(FolderScan, MissingFolderGivesNoRows) {
  TempDir dir;
  // An absent folder and an empty one look alike: no rows, and ScanFolder still returns 0, as
  // ScanRoot checks.
  EXPECT_EQ(ScanRoot(dir / "absent").RowCount(), 0);
  EXPECT_EQ(ScanRoot(dir.path()).RowCount(), 0);
}

TEST(RefreshOutputTimes, WritesOutputTimesAndFindsStaleOutputs) {
  TempDir dir;
  // One reading of the clock serves input and output, so equal ages give exactly equal times.
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    bool output;
    int inputAgeMinutes;   // relative to now
    int outputAgeMinutes;
  } cases[] = {{"newer-output.wav", true, 60, 10}, {"no-output.wav", false, 60, 0}, {"same.wav", true, 30, 30}};

  for (const auto& c : cases) {
    FileList list;
    list.inputFolder = dir / "in";
    list.outputFolder = dir / "out";
    Touch(list.inputFolder / "s" / c.name);
    fs::last_write_time(list.inputFolder / "s" / c.name, now - std::chrono::minutes(c.inputAgeMinutes));
    if (c.output) {
      Touch(list.outputFolder / "s" / c.name);
      fs::last_write_time(list.outputFolder / "s" / c.name, now - std::chrono::minutes(c.outputAgeMinutes));
    }
    ScanFolder(list, list.inputFolder, "*.wav");
    ASSERT_EQ(list.RowCount(), 1);
    // A mark in the cell shows whether it is touched: without an output file it must stay.
    list.rows[0].cells[kColOutputTime] = "kept";
    RefreshOutputTimes(list);

    const std::string expected =
        c.output ? LocalTimeText(now - std::chrono::minutes(c.outputAgeMinutes)) : std::string("kept");
    EXPECT_EQ(list.rows[0].cells[kColOutputTime], expected) << c.name;
    // Equal times count as stale: 30 and 30 minutes set the flag, an input of 60 with an output of
    // 10 does not. Without an output the flag stays unset.
    EXPECT_EQ(list.staleOutputFound, c.output && c.inputAgeMinutes <= c.outputAgeMinutes) << c.name;
    // Emptied so that the next case's scan again finds a single row.
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
  }
}

}  // namespace
}  // namespace tarvel
