/*
 * Generates the sound files a run works on and reads back the text, reports and names it leaves,
 * using process and folder-watching calls implemented per platform. A test writes inputs, starts a
 * run through the fixture and then inspects the results with the readers. Holds and a run talk
 * through a shared folder: a file there means a row is waiting, and deleting it lets the row go
 * on. The object has to be built before that run starts.
 */
#include "cli_harness.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace tarvel::cli_test {

Holds::Holds(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder);
  // The folder must exist before it can be watched, hence the order here.
  watch_ = std::make_unique<FolderWatch>(folder);
}

std::string Holds::Env() const { return "TARVEL_TEST_HOLD=" + folder_.string(); }

bool Holds::WaitFor(std::initializer_list<int> rows) {
  return watch_->WaitUntil([&] {
    // Looks at the files themselves and not at events, so rows held before this call count as
    // well.
    return std::all_of(rows.begin(), rows.end(), [&](int row) { return fs::exists(folder_ / std::to_string(row)); });
  });
}

// The run may not yet have closed a hold file it has just made, and
// Windows removes no open file: such a file is removed once it can be.
void Holds::Release(int row) {
  const fs::path held = folder_ / std::to_string(row);
  watch_->WaitUntil([&] {
    std::error_code ec;
    // Removing a file that does not exist is no error, so releasing a row that is not held returns
    // at once.
    fs::remove(held, ec);
    return !ec;
  });
}

void Holds::ReleaseAll() {
  // The watch is gone after the first call, so a second call skips the waiting.
  if (watch_) {
    watch_->WaitUntil([&] {
      std::error_code ec;
      // Runs again after each event, so hold files made in the meantime are removed too.
      for (const auto& entry : fs::directory_iterator(folder_, ec)) fs::remove(entry.path(), ec);
      const bool empty = fs::is_empty(folder_, ec);
      return empty || ec;  // gone already counts as empty
    });
  }
  watch_.reset();  // Windows keeps a watched folder
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string ReadText(const fs::path& path) {
  // Binary mode keeps "\r\n" as it is. A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::ordered_json ReadJson(const fs::path& path) { return nlohmann::ordered_json::parse(ReadText(path)); }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> CsvFiles(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<std::string> files;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line.substr(0, line.size() - 1));  // no "\r"
    // Splits at every comma and knows no quoting, so a name with a comma would give more than 13
    // cells and fail below.
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() != 13u) {
      ADD_FAILURE() << "not 13 cells: " << line;
      continue;
    }
    files.push_back(cells[9] + " " + cells[0]);
    // A level such as "-12.3" starts like a formula but must stay a number, without the guard.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) EXPECT_NE(cells[c].rfind('\'', 0), 0u) << line;
  }
  return files;
}

std::vector<std::int16_t> Tone(int seed, double seconds, int channels, double amplitude) {
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    // The two tones peak at 1.3 times the amplitude, 6500 by default. An amplitude above about
    // 25,200 would leave the 16-bit range. Seed 0 gives 200 Hz, seed 3 gives 350 Hz.
    const double v = amplitude * std::sin(2 * M_PI * (200 + 50 * seed) * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.8 * t)) +
                     0.3 * amplitude * std::sin(2 * M_PI * 2500 * t);
    // Samples are interleaved, with channels after the first at 0.7 of its level.
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(v * (c ? 0.7 : 1.0)));
  }
  return samples;
}

void WriteWav(const fs::path& path, const std::vector<std::int16_t>& samples, testing::WavSpec spec) {
  fs::create_directories(path.parent_path());
  testing::WriteFileBytes(path, testing::MakeWav(spec, samples));
}

void BatchCli::MakeFolder() {
  WriteWav(in / "top.wav", Tone(0, 3.5));
  WriteWav(in / "album" / "Song.WAV", Tone(1, 4.0));
  WriteWav(in / "album" / "mono.wav", Tone(2, 3.5, 1), {1, 1, 44100, 16});
  WriteWav(in / "album" / "eight-bit.wav", std::vector<std::int16_t>(2000, 0), {1, 2, 44100, 8});
}

void BatchCli::ExpectUsageErrors(const std::vector<UsageCase>& cases) {
  for (const auto& c : cases) {
    const Result run = Batch(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
}

}  // namespace tarvel::cli_test
