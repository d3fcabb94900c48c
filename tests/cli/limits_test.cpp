// tarvel-batch's default jobs and memory budget inside a real control
// group (cgroup v1, as root), as a container or a batch job would give it.
#include <unistd.h>

#include <fstream>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

// The folder of this process's group of a v1 controller, or nothing.
fs::path V1Group(const std::string& controller) {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    if (controllers.find("," + controller + ",") == std::string::npos) continue;
    for (const std::string& mount : {controller, line.substr(first + 1, second - first - 1)}) {
      const fs::path group = fs::path("/sys/fs/cgroup") / mount / fs::path(line.substr(second + 1)).relative_path();
      if (fs::is_directory(group)) return group;
    }
  }
  return {};
}

// A child group of `parent` for the test's life, with its settings.
class ChildGroup {
 public:
  ChildGroup(const fs::path& parent, const std::vector<std::pair<std::string, std::string>>& settings)
      : path_(parent / ("tarvel-test-" + std::to_string(::getpid()))) {
    std::error_code ec;
    if (parent.empty() || !fs::create_directory(path_, ec)) return;
    made_ = true;
    for (const auto& [file, value] : settings) {
      std::ofstream out(path_ / file);
      out << value;
      out.close();
      if (!out) return;
    }
    ready_ = true;
  }
  ~ChildGroup() {
    std::error_code ec;
    if (made_) fs::remove(path_, ec);  // empty again once the program has ended
  }
  bool Ready() const { return ready_; }
  fs::path Procs() const { return path_ / "cgroup.procs"; }

 private:
  fs::path path_;
  bool made_ = false;
  bool ready_ = false;
};

TEST_F(BatchCli, DefaultsFollowTheControlGroupsLimits) {
  if (::geteuid() != 0) GTEST_SKIP() << "making control groups needs root";
  const ChildGroup memory(V1Group("memory"), {{"memory.limit_in_bytes", std::to_string(2ull << 30)}});
  const ChildGroup cpu(V1Group("cpu"), {{"cpu.cfs_period_us", "100000"}, {"cpu.cfs_quota_us", "100000"}});
  if (!memory.Ready() || !cpu.Ready()) GTEST_SKIP() << "no writable cgroup v1 memory and cpu controllers here";

  WriteWav(in / "a.wav", Tone(0, 3.5));
  // The shell joins the groups and becomes tarvel-batch, which thus starts inside them.
  const Result run = RunProgram("/bin/sh",
                                {"-c", "echo $$ > \"$1\" && echo $$ > \"$2\" && exec \"$3\" \"$4\" \"$5\" -q --report -",
                                 "sh", memory.Procs().string(), cpu.Procs().string(), TARVEL_BATCH_BINARY, in.string(),
                                 out.string()},
                                dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto settings = nlohmann::json::parse(run.out)["settings"];
  EXPECT_EQ(settings["jobs"], 1);                               // one core's quota
  EXPECT_EQ(settings["memory_limit_bytes"], 1536ull << 20);  // 2 GiB less a quarter
}

}  // namespace
}  // namespace tarvel::cli_test
