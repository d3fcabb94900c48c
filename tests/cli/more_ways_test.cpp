// Other ways in and out: a run split in shards, a list of files to
// convert, and outputs that keep the inputs' other chunks.
#include <fstream>
#include <map>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

// Runs the batch program over generated WAV files and checks what it wrote against its JSON report
// and its messages. The helpers turn results into plain values that compare in one step: a folder
// becomes a map from relative path to bytes, a report a list of row paths, a WAV file a list of
// chunks. Because the paths are relative, outputs under different roots can be equal. The tests
// cover shards against a whole run, a list of files with entries to refuse, and chunks carried
// from input to output.
std::map<std::string, std::vector<std::uint8_t>> Files(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = testing::ReadFileBytes(entry.path());
  }
  return files;
}

std::vector<std::string> RowPaths(const nlohmann::ordered_json& report) {
  std::vector<std::string> paths;
  // No separator is added here: the subfolder text brings its own at the end, as in "sub/" and
  // "b.wav".
  for (const auto& row : report["rows"]) paths.push_back(row["subfolder"].get<std::string>() + row["file"].get<std::string>());
  return paths;
}

// The shards of a folder together are one whole run: every file in one
// shard only, by its place in the list, with the same bytes.
TEST_F(BatchCli, ShardsTogetherMakeOneWholeRun) {
  // Files 0, 3 and 6 go in the input folder itself, 1, 4 and 7 in sub1, 2 and 5 in sub2, so the
  // shards have to cut across folders. Each has its own tone and length, so mixed-up outputs would
  // differ.
  for (int k = 0; k < 8; ++k) {
    WriteWav(in / (k % 3 ? "sub" + std::to_string(k % 3) : std::string(".")) / ("f" + std::to_string(k) + ".wav"),
             Tone(k, 3.5 + 0.2 * k));
  }
  const fs::path whole = dir / "whole";
  ASSERT_EQ(Batch({in.string(), whole.string(), "-q", "--report", (dir / "whole.json").string()}).status, 0);
  // The whole run's row order is the reference that the shards are dealt from.
  const std::vector<std::string> order = RowPaths(ReadJson(dir / "whole.json"));
  ASSERT_EQ(order.size(), 8u);

  std::map<std::string, std::vector<std::uint8_t>> joined;
  for (int k = 1; k <= 3; ++k) {
    const std::string shard = std::to_string(k) + "/3", name = "shard" + std::to_string(k);
    const Result run = Batch({in.string(), (dir / name).string(), "-q", "--shard", shard, "--report",
                              (dir / (name + ".json")).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto report = ReadJson(dir / (name + ".json"));
    std::vector<std::string> expected;
    // Shard k takes every third place from k - 1. Of eight files, shard 1 gets places 0, 3 and 6,
    // shard 2 gets 1, 4 and 7, and shard 3 gets 2 and 5.
    for (std::size_t i = static_cast<std::size_t>(k - 1); i < order.size(); i += 3) expected.push_back(order[i]);
    EXPECT_EQ(RowPaths(report), expected) << shard;
    EXPECT_EQ(report["settings"]["shard"], (nlohmann::ordered_json{{"index", k}, {"count", 3}}));
    EXPECT_EQ(report["summary"]["files"], expected.size());
    EXPECT_NE(run.out.find("(shard " + shard + ")"), std::string::npos) << run.out;
    for (auto& [path, bytes] : Files(dir / name)) {
      // emplace refuses a path that is already there, which shows a file converted by two shards.
      EXPECT_TRUE(joined.emplace(path, std::move(bytes)).second) << path << " in two shards";
    }
  }
  // Equal maps mean that no file is missing from the shards, none is extra, and the bytes match.
  EXPECT_EQ(joined, Files(whole));

  // Zero, K above N, a missing half, letters, a sign, a third part, trailing text and the empty
  // string must each be refused with status 2.
  for (const char* bad : {"0/3", "4/3", "3", "a/b", "1/0", "-1/2", "1/2/3", "2/3x", ""}) {
    const Result run = Batch({in.string(), out.string(), "--shard", bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--shard: expected K/N with 1 <= K <= N"), std::string::npos) << run.err;
  }
}

// Only the files listed are converted, in the list's order; a line that
// leaves the input folder or names a folder is refused and named; a file
// that is not there is a failed row.
TEST_F(BatchCli, FilesFromConvertsJustTheFilesListed) {
  for (const char* name : {"a.wav", "c.wav", "sub/b.wav", "sub/not-listed.wav"}) WriteWav(in / name, Tone(0, 3.5));
  WriteWav(dir / "outside.wav", Tone(1, 3.5));
  // Grows together with the list below, as the expected count of refusals is taken from its size.
  std::vector<std::string> refused{"--files-from: refused ../outside.wav: it is not below INPUT_DIR",
                                   "--files-from: refused " + (dir / "outside.wav").string() + ": it is not below INPUT_DIR",
                                   "--files-from: refused sub: it is a folder"};
  // Binary, so that the one "\r\n" and the plain "\n" ends reach the program as written on Windows
  // too.
  std::ofstream list(dir / "list.txt", std::ios::binary);
  // Besides the entries to refuse, the list has an absolute path inside the input folder, a CRLF
  // line, a blank line and a second spelling of sub/b.wav. The last must not give a second row.
  list << "sub/b.wav\n"
       << (in / "c.wav").string() << "\n"
       << "missing.wav\n"
       << "../outside.wav\n"
       << (dir / "outside.wav").string() << "\n"
       << "sub\n"
       << "a.wav\r\n"
       << "\n"
       << "./sub/../sub/b.wav\n";
  if (testing::NoLinksHere() == nullptr) {  // a link out, where this build can make one
    fs::create_symlink(dir / "outside.wav", in / "sub" / "link.wav");
    list << "sub/link.wav\n";
    refused.push_back("--files-from: refused sub/link.wav: a link leads out of INPUT_DIR");
  }
  list.close();
  // Three refusals, or four where the link could be made.
  const std::string count = std::to_string(refused.size()) + " paths refused";
  const Result run = Batch({in.string(), out.string(), "--files-from", (dir / "list.txt").string(), "--report",
                            (dir / "r.json").string()});
  EXPECT_EQ(run.status, 1);
  for (const std::string& line : refused) EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line << "\n" << run.err;
  // Refused paths are counted apart: the four files are the three converted and missing.wav.
  EXPECT_NE(run.out.find("4 files: 3 OK, 0 skipped, 1 failed, " + count), std::string::npos) << run.out;
  const auto report = ReadJson(dir / "r.json");
  const std::string sub = "sub" + kSeparator;
  // The expected rows put sub before the files directly in the input folder and those by name,
  // although a.wav comes after c.wav and missing.wav in the list.
  EXPECT_EQ(RowPaths(report), (std::vector<std::string>{sub + "b.wav", "a.wav", "c.wav", "missing.wav"}));
  EXPECT_EQ(report["rows"][3]["result"], "ファイルオープン失敗");
  EXPECT_EQ(report["rows"][3]["status"], "failed_read_open");
  EXPECT_EQ(report["summary"]["refused_paths"], refused.size());
  EXPECT_EQ(report["settings"]["files_from"], (dir / "list.txt").string());
  std::vector<std::string> written;
  for (const auto& [path, bytes] : Files(out)) written.push_back(path);
  // The map sorts its paths, hence this order; sub/not-listed.wav must be absent.
  EXPECT_EQ(written, (std::vector<std::string>{"a.wav", "c.wav", sub + "b.wav"}));

  // From standard input, the same; a list that cannot be read stops at once.
  launch.stdinFile = dir / "list.txt";
  // A new output folder, so the first run's files play no part. The summary line is still printed
  // with -q.
  const Result piped = Batch({in.string(), (dir / "again").string(), "--files-from", "-", "-q"});
  EXPECT_NE(piped.out.find("4 files: 3 OK, 0 skipped, 1 failed, " + count), std::string::npos) << piped.out;
  const Result missing = Batch({in.string(), out.string(), "--files-from", (dir / "none.txt").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--files-from " + (dir / "none.txt").string() + ": cannot be read"), std::string::npos);
}

// The chunks of a WAV file in order: id and body.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ChunksOf(const std::vector<std::uint8_t>& file) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
  // The first 12 bytes are "RIFF", the size and "WAVE". Sizes are taken at their word, so the file
  // must be well formed.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    // Little-endian; the top byte is widened to unsigned first, because shifting a value of 128 or
    // more by 24 does not fit an int.
    const std::uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<std::uint32_t>(file[at + 7]) << 24;
    chunks.emplace_back(std::string(file.begin() + at, file.begin() + at + 4),
                        std::vector<std::uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + size));
    // An odd body is followed by a pad byte that its size leaves out: a body of 17 moves on by 8 +
    // 17 + 1 = 26.
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// The array type takes a four-letter literal and its NUL, so an id of another length does not
// compile.
void PutChunk(std::vector<std::uint8_t>& file, const char (&id)[5], const std::string& body) {
  testing::PutId(file, id);
  testing::PutU32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  if (body.size() % 2) file.push_back(0);
}

TEST_F(BatchCli, KeepChunksCopiesTheOtherChunksAroundTheData) {
  // bext before "fmt ", LIST between it and "data" (odd-sized), id3 after.
  const std::vector<std::uint8_t> plain = testing::MakeWav({}, Tone(0, 3.5));
  std::vector<std::uint8_t> file = {plain.begin(), plain.begin() + 12};
  // The explicit 17 keeps the NULs inside the literal and the one that ends it: INFO, INAM, a size
  // of 5, then "Song" and its NUL. That is 4 + 4 + 4 + 5 bytes, an odd size that needs padding.
  const std::string bext(602, 'b'), list("INFOINAM\x05\0\0\0Song", 17), id3 = "ID3\x03 tag";
  PutChunk(file, "bext", bext);
  file.insert(file.end(), plain.begin() + 12, plain.begin() + 36);  // "fmt " and its 16 bytes
  PutChunk(file, "LIST", list);
  file.insert(file.end(), plain.begin() + 36, plain.end());  // "data"
  PutChunk(file, "id3 ", id3);
  const std::uint32_t riff = static_cast<std::uint32_t>(file.size() - 8);
  // The copied header still holds the plain file's size, so the new one is written over it, low
  // byte first.
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  fs::create_directories(in);
  testing::WriteFileBytes(in / "tagged.wav", file);

  ASSERT_EQ(Batch({in.string(), out.string(), "-q"}).status, 0);
  ASSERT_EQ(Batch({in.string(), (dir / "kept").string(), "-q", "--keep-chunks"}).status, 0);
  const auto canonical = testing::ReadFileBytes(out / "tagged.wav");
  const auto kept = testing::ReadFileBytes(dir / "kept" / "tagged.wav");
  const auto plainChunks = ChunksOf(canonical), keptChunks = ChunksOf(kept);
  ASSERT_EQ(plainChunks.size(), 2u);  // off by default: the canonical file
  // 46 is 12 bytes of RIFF header, 8 + 18 for "fmt " and 8 for the header of "data"; the input's
  // "fmt " body has just 16.
  EXPECT_EQ(canonical.size(), 46 + plainChunks[1].second.size());
  ASSERT_EQ(keptChunks.size(), 5u);
  const std::vector<std::string> ids{keptChunks[0].first, keptChunks[1].first, keptChunks[2].first,
                                     keptChunks[3].first, keptChunks[4].first};
  // "fmt " comes first in the output, so bext moves behind it though it came before it in the
  // input. The others keep their side of the data.
  EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "bext", "LIST", "data", "id3 "}));
  // Keeping chunks must not change the format or the audio: both equal those of the default
  // output.
  EXPECT_EQ(keptChunks[0], plainChunks[0]);
  EXPECT_EQ(keptChunks[3], plainChunks[1]);
  EXPECT_EQ(keptChunks[1].second, std::vector<std::uint8_t>(bext.begin(), bext.end()));
  EXPECT_EQ(keptChunks[2].second, std::vector<std::uint8_t>(list.begin(), list.end()));
  EXPECT_EQ(keptChunks[4].second, std::vector<std::uint8_t>(id3.begin(), id3.end()));
  // The RIFF size has to count the added chunks and their padding.
  EXPECT_EQ(kept[4] | kept[5] << 8 | kept[6] << 16 | kept[7] << 24, static_cast<int>(kept.size() - 8));

  // The output reads again as a WAV file.
  const Result again = Batch({(dir / "kept").string(), (dir / "again").string(), "-q"});
  EXPECT_EQ(again.status, 0) << again.out;
}

}  // namespace
}  // namespace tarvel::cli_test
