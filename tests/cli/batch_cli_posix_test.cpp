// tarvel-batch's ways that are POSIX's own: signals, a killed run's flock
// leftovers, symbolic links, names with control characters or bytes that
// are not UTF-8, FIFOs, /proc and permissions. Windows's ways in their
// place are in windows_cli_test.cpp.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

TEST_F(BatchCli, RejectsPathsOnlyPosixHas) {
  MakeFolder();
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  std::vector<UsageCase> cases = {
      {{in.string(), "/proc/tarvel-out"}, "output folder /proc/tarvel-out: cannot be made"},
      {{in.string(), out.string(), "--report", "/proc/r.json"},
       "--report /proc/r.json: cannot be written, its folder is not writable"},
      {{in.string(), out.string(), "--report", (dir / "pipe.json").string()}, "it is not a regular file"},
  };
  if (::geteuid() != 0) {  // permissions do not bind root
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back(
        {{in.string(), out.string(), "--report", (locked / "r.json").string()}, "its folder is not writable"});
    cases.push_back({{in.string(), out.string(), "--temp-dir", locked.string()}, locked.string() + ": not writable"});
  }
  ExpectUsageErrors(cases);
  EXPECT_FALSE(fs::exists(out));
}

// Ctrl-C, and SIGHUP as a closed terminal or an ended ssh session sends
// it, while the first row is done and the next two are under way: those
// two end aborted, the later rows are untouched, the summary says so.
TEST_F(BatchCli, InterruptAbortsCleansUpAndKeepsLaterRowsUntouched) {
  for (int k = 0; k < 6; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 20.0));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  for (const int signal : {SIGINT, SIGHUP}) {
    fs::remove_all(out);
    Holds holds(dir / "holds");
    launch.env = {holds.Env()};
    FolderWatch messages(dir.path());  // stderr.txt is written there
    const Result run = Batch({in.string(), out.string(), "--jobs", "2", "--temp-dir", temp.string(),
                              "--memory-limit", "1000", "--report", (dir / "r.json").string()},
                             [&](pid_t pid) {
                               // Equal sizes go in list order: f0 and f1 first, then f2 on f0's lane.
                               ASSERT_TRUE(holds.WaitFor({0, 1}));
                               holds.Release(0);
                               ASSERT_TRUE(holds.WaitFor({2}));
                               ::kill(pid, signal);
                               EXPECT_TRUE(messages.WaitUntil(
                                   [&] { return ReadText(dir / "stderr.txt").find("Interrupted") != std::string::npos; }));
                               holds.ReleaseAll();
                             });
    EXPECT_EQ(run.status, 1) << signal << run.err;
    EXPECT_NE(run.out.find("6 files: 1 OK, 0 skipped, 0 failed, 2 aborted, 3 not converted (aborted)"),
              std::string::npos)
        << signal << run.out;
    EXPECT_TRUE(fs::is_empty(temp)) << signal << ": temporary files left";
    const auto report = ReadJson(dir / "r.json");
    const auto& rows = report["rows"];
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::string> statuses{"ok", "aborted", "aborted", "not_converted", "not_converted",
                                            "not_converted"};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k]["status"], statuses[k]) << signal << " f" << k;
      const fs::path output = out / rows[k]["file"].get<std::string>();
      if (k == 0) {
        EXPECT_EQ(fs::file_size(output), fs::file_size(in / rows[k]["file"].get<std::string>()) + 2);
      } else {
        EXPECT_FALSE(fs::exists(output)) << output;
      }
    }
    EXPECT_EQ(rows[1]["result"], "強制中断");
    const auto& summary = report["summary"];
    EXPECT_EQ(summary["failed"], 0) << signal;
    EXPECT_EQ(summary["aborted_rows"], 2) << signal;
    EXPECT_EQ(summary["not_converted"], 3) << signal;
    EXPECT_EQ(summary["aborted"], true) << signal;
    for (const auto& entry : fs::directory_iterator(out)) {
      EXPECT_EQ(entry.path().extension(), ".wav") << "left behind: " << entry.path();
    }
  }
}

// Waits for a part file to be made in a folder that exists.
class PartFileWatch {
 public:
  explicit PartFileWatch(const fs::path& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
  }
  ~PartFileWatch() { ::close(fd_); }
  bool Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string_view(event->name).ends_with(".tarvel-part")) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

// A second signal does not wait for the row under way: the temporary
// files go at once, and so would the part files being written (the
// registry's own test shows those go).
TEST_F(BatchCli, SecondInterruptQuitsAtOnceWithoutTemporaryOrPartFiles) {
  WriteWav(in / "long.wav", Tone(0, 20.0));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  Holds holds(dir / "holds");
  launch.env = {holds.Env()};
  const Result run = Batch({in.string(), out.string(), "--jobs", "1", "--temp-dir", temp.string(),
                            "--memory-limit", "1000"},
                           [&](pid_t pid) {
                             ASSERT_TRUE(holds.WaitFor({0}));  // read into temporary files, held
                             ::kill(pid, SIGINT);
                             ::kill(pid, SIGTERM);
                           });
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("stopped at once"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(temp)) << "temporary files left: " << ::testing::PrintToString(Names(temp));
  EXPECT_FALSE(fs::exists(out / "long.wav"));
  for (const auto& name : Names(out)) EXPECT_FALSE(name.ends_with(".tarvel-part")) << name;
}

// What a run killed with SIGKILL leaves (its temporary folder, a part
// file) is collected by the next run; look-alikes of a live run are not.
TEST_F(BatchCli, LeftoversOfKilledRunsAreCollectedLiveOnesKept) {
  WriteWav(in / "long.wav", Tone(0, 120.0));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  fs::create_directories(out);
  PartFileWatch watch(out);
  const Result killed = Batch({in.string(), out.string(), "-j", "1", "--temp-dir", temp.string(), "--memory-limit",
                               "1000"},
                              [&](pid_t pid) {
                                EXPECT_TRUE(watch.Wait(std::chrono::seconds(60)));
                                ::kill(pid, SIGKILL);
                              });
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  ASSERT_EQ(Names(temp).size(), 1u);
  ASSERT_FALSE(fs::is_empty(temp / Names(temp)[0]));
  ASSERT_EQ(Names(out).size(), 1u);

  // A live run's files, held by this process; a folder named after a live
  // process (a reused id) whose lock is free; a dead run's folder without
  // a lock and one holding a file that is not ours to remove.
  const std::string self = std::to_string(::getpid()), dead = std::to_string(testing::DeadPid());
  const auto lockedFile = [](const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  };
  const fs::path live = temp / ("tarvel-batch-" + self + "-0"), reused = temp / ("tarvel-batch-" + self + "-1");
  const fs::path deadBare = temp / ("tarvel-batch-" + dead + "-0"), deadShared = temp / ("tarvel-batch-" + dead + "-1");
  for (const auto& folder : {live, reused, deadBare, deadShared}) {
    fs::create_directories(folder);
    std::ofstream(folder / "tmporg.tmp") << "x";
  }
  std::ofstream(deadShared / "notes.txt") << "not ours";
  std::ofstream(reused / "tarvel.lock") << "";
  const int liveLock = lockedFile(live / "tarvel.lock");
  const std::string livePart = ".long.wav." + self + "-00000000000000aa.tarvel-part";
  const int livePartLock = lockedFile(out / livePart);

  const Result next = Batch({in.string(), out.string(), "-q", "--temp-dir", temp.string()});
  EXPECT_EQ(next.status, 0) << next.err;
  std::vector<std::string> kept{deadShared.filename(), live.filename()};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(temp), kept);
  EXPECT_EQ(Names(deadShared), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(Names(live), (std::vector<std::string>{"tarvel.lock", "tmporg.tmp"}));
  EXPECT_EQ(Names(out), (std::vector<std::string>{livePart, "long.wav"}));
  ::close(liveLock);
  ::close(livePartLock);
}

TEST_F(BatchCli, OutputLinkedIntoTheInputIsRefusedAndTheInputKept) {
  WriteWav(in / "a.wav", Tone(0, 3.5));
  WriteWav(in / "sub" / "b.wav", Tone(1, 3.5));
  fs::create_directories(out);
  fs::create_directory_symlink(in / "sub", out / "sub");
  const auto input = testing::ReadFileBytes(in / "sub" / "b.wav");
  const Result run = Batch({in.string(), out.string(), "--overwrite", "--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("refused to write " + (out / "sub" / "b.wav").string() + ": its folder resolves to " +
                         fs::canonical(in / "sub").string() + ", inside the input folder"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("cannot save file"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 files: 1 OK, 0 skipped, 1 failed"), std::string::npos) << run.out;
  EXPECT_EQ(testing::ReadFileBytes(in / "sub" / "b.wav"), input);
  EXPECT_TRUE(fs::is_regular_file(out / "a.wav"));
}

// Folders the scan cannot read are named and counted, and the run does
// not pass for a clean one.
TEST_F(BatchCli, FoldersThatCannotBeReadAreWarnedAndCounted) {
  WriteWav(in / "top.wav", Tone(0, 3.5));
  fs::create_directories(in / "deep");
  const fs::path chain = testing::MakeTooDeepFolder(in / "deep", "far.wav");
  fs::path tooLong = in / "deep";
  for (const auto& level : chain) {
    tooLong /= level;
    if (tooLong.native().size() >= PATH_MAX) break;
  }
  int unread = 1;
  if (::geteuid() != 0) {  // permissions do not bind root
    WriteWav(in / "closed" / "a.wav", Tone(1, 3.5));
    fs::permissions(in / "closed", fs::perms::none);
    ++unread;
  }
  const Result run = Batch({in.string(), out.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("warning: not read: " + tooLong.string() + ": File name too long\n"), std::string::npos)
      << run.err;
  if (unread == 2) {
    const std::string closed = "warning: not read: " + (in / "closed").string() + ": Permission denied\n";
    EXPECT_NE(run.err.find(closed), std::string::npos) << run.err;
  }
  EXPECT_NE(run.out.find("1 files: 1 OK, 0 skipped, 0 failed, " + std::to_string(unread) +
                         (unread == 1 ? " path" : " paths") + " not read; outputs in"),
            std::string::npos)
      << run.out;
}

// A name can carry escape sequences (Windows holds none): the terminal
// gets them escaped, the JSON report exactly; in CSV a tab or a carriage
// return first is guarded as a formula would be.
TEST_F(BatchCli, NamesAreEscapedOnTheTerminalAndGuardedInCsv) {
  const std::string title = "t\x1b]0;owned\x07\x1b[2J\t.wav";
  WriteWav(in / title, Tone(0, 3.5));
  WriteWav(in / "=sub" / "+1.wav", Tone(4, 3.5));
  WriteWav(in / "=sub" / "\tcmd.wav", Tone(5, 3.5));   // a tab or a carriage return first hides what follows
  WriteWav(in / "=sub" / "\r=2.wav", Tone(6, 3.5));
  const Result run = Batch({in.string(), out.string(), "--wide", "--report", (dir / "r.json").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
  EXPECT_NE(run.out.find("t\\x1b]0;owned\\x07\\x1b[2J\\t.wav"), std::string::npos) << run.out;
  const auto rows = ReadJson(dir / "r.json")["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3]["file"], title);

  ASSERT_EQ(Batch({in.string(), (dir / "again").string(), "-q", "--report", (dir / "r.csv").string()}).status, 0);
  EXPECT_EQ(CsvFiles(ReadText(dir / "r.csv")),
            (std::vector<std::string>{"'=sub/ '\tcmd.wav", "'=sub/ \"'\r=2.wav\"", "'=sub/ '+1.wav", " " + title}));
}

// A name is any bytes on POSIX: one that is not UTF-8 stays UTF-8 in
// both reports and on the terminal, with the byte escaped.
TEST_F(BatchCli, NamesThatAreNotUtf8StayUtf8InReports) {
  WriteWav(in / "ok.wav", Tone(0, 3.5));
  WriteWav(in / "bad\xff name.wav", Tone(1, 3.5));
  const Result run = Batch({in.string(), out.string(), "--report", "-", "-n"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto report = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(report["rows"].size(), 2u);
  EXPECT_EQ(report["rows"][0]["file"], "bad\\xff name.wav");
  EXPECT_NE(run.err.find("bad\\xff name.wav"), std::string::npos) << run.err;

  ASSERT_EQ(Batch({in.string(), out.string(), "-q", "--report", (dir / "r.csv").string()}).status, 0);
  const std::string csv = ReadText(dir / "r.csv");
  EXPECT_NE(csv.find("\r\nbad\\xff name.wav,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find('\xff'), std::string::npos);
}

}  // namespace
}  // namespace tarvel::cli_test
