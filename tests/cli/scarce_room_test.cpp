// Runs short of temporary space or memory: with more jobs the files take
// turns for it, and the run gives the rows, order and bytes of one job.
#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

struct RunSeen {
  std::vector<std::string> table;  // without the summary, which names the output folder
  nlohmann::ordered_json rows;     // without the output times
  fs::path output;
};

TEST_F(BatchCli, ScarceTemporarySpaceOrMemoryGivesTheRowsOfOneJob) {
  // A stereo file's store takes about four times its data: 11 s, 7.8 MB;
  // 14 s, 9.9 MB.
  const std::vector<double> seconds = {9, 11, 6, 10, 7, 8, 5, 14};
  for (std::size_t k = 0; k < seconds.size(); ++k) {
    WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(static_cast<int>(k), seconds[k]));
  }
  struct Case {
    std::string what;
    std::uint64_t tmpfsBytes;
    std::string memoryLimit;
  };
  const std::vector<Case> cases = {
      {"space", 9u << 20, "1"},       // every store in files, room for one of 11 s but not for two large ones
      {"memory", 1u << 20, "8704K"},  // memory for one of 11 s, no room for any in files
  };
  for (const Case& c : cases) {
    testing::SmallTmpfs temp(dir / ("temp-" + c.what), c.tmpfsBytes);
    if (!temp.Mounted()) GTEST_SKIP() << temp.Why();
    std::vector<RunSeen> runs;
    for (const int jobs : {1, 2, 3}) {
      const std::string name = c.what + "-j" + std::to_string(jobs);
      RunSeen seen{{}, {}, dir / name};
      const Result run = Batch({in.string(), seen.output.string(), "-j", std::to_string(jobs), "--temp-dir",
                                temp.path().string(), "--memory-limit", c.memoryLimit, "--report",
                                (dir / (name + ".json")).string()});
      EXPECT_EQ(run.status, 1) << name << run.err;  // the file of 14 s fails
      seen.table = Lines(run.out);
      ASSERT_FALSE(seen.table.empty()) << name;
      seen.table.pop_back();
      seen.rows = ReadJson(dir / (name + ".json"))["rows"];
      for (auto& row : seen.rows) row.erase("output_time");
      EXPECT_TRUE(fs::is_empty(temp.path())) << name;
      runs.push_back(std::move(seen));
    }
    const RunSeen& one = runs.front();
    ASSERT_EQ(one.rows.size(), seconds.size());
    for (std::size_t k = 0; k + 1 < seconds.size(); ++k) EXPECT_EQ(one.rows[k]["status"], "ok") << c.what << k;
    EXPECT_EQ(one.rows.back()["status"].get<std::string>().rfind("failed_temp_file", 0), 0u) << c.what;
    for (std::size_t r = 1; r < runs.size(); ++r) {
      EXPECT_EQ(runs[r].table, one.table) << c.what << " -j " << r + 1;
      EXPECT_EQ(runs[r].rows, one.rows) << c.what << " -j " << r + 1;
      for (std::size_t k = 0; k + 1 < seconds.size(); ++k) {
        const std::string file = "f" + std::to_string(k) + ".wav";
        EXPECT_EQ(testing::ReadFileBytes(runs[r].output / file), testing::ReadFileBytes(one.output / file))
            << c.what << " -j " << r + 1 << " " << file;
      }
      EXPECT_FALSE(fs::exists(runs[r].output / "f7.wav"));
    }
  }
}

}  // namespace
}  // namespace tarvel::cli_test
