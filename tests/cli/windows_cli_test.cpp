// What tarvel-batch does on Windows in place of POSIX's ways: names in any
// language on the command line and in the tree, paths past MAX_PATH, names
// Windows cannot hold, an output another program holds open, Ctrl-C,
// Ctrl-Break and a closed console, and a killed run's leftovers.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <map>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

// A path in its \\?\ form, which no length or device name stops. Built
// by hand: GetFullPathNameW, behind fs::absolute, would trim "sub." to
// "sub"; the test's folders are absolute already.
fs::path Long(const fs::path& path) {
  return fs::path(L"\\\\?\\" + fs::path(path).make_preferred().native());
}

// Makes every folder along `folder` through its \\?\ form.
void MakeFolders(const fs::path& folder) {
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    if (at.has_relative_path()) ::CreateDirectoryW(Long(at).c_str(), nullptr);
  }
}

bool Exists(const fs::path& path) { return ::GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The rows of a JSON report by their file name.
std::map<std::string, std::string> Statuses(const fs::path& report) {
  std::map<std::string, std::string> statuses;
  const nlohmann::ordered_json json = ReadJson(report);  // the rows refer into it
  for (const auto& row : json["rows"]) {
    statuses[row["subfolder"].get<std::string>() + row["file"].get<std::string>()] = row["status"];
  }
  return statuses;
}

// The status of `file`, or what rows there are when it has none.
std::string StatusOf(const std::map<std::string, std::string>& statuses, const std::string& file) {
  if (const auto it = statuses.find(file); it != statuses.end()) return it->second;
  std::string rows = "no row " + file + "; rows:";
  for (const auto& [name, status] : statuses) rows += " " + name + "=" + status;
  return rows;
}

using WindowsCli = BatchCli;

TEST_F(WindowsCli, JapaneseNamesOnTheCommandLineAndInTheTree) {
  const fs::path input = dir.path() / u8"入力フォルダ";
  const fs::path output = dir.path() / u8"出力フォルダ";
  WriteWav(input / u8"アルバム" / u8"曲 1.wav", Tone(0, 3.5));
  WriteWav(input / u8"ｶﾗｵｹ.wav", Tone(1, 3.5));
  const Result run = Batch({Utf8(input), Utf8(output), "--report", Utf8(dir / "rows.json")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(output / u8"アルバム" / u8"曲 1.wav"));
  EXPECT_TRUE(fs::is_regular_file(output / u8"ｶﾗｵｹ.wav"));
  // The table and the report carry the names as UTF-8.
  EXPECT_NE(run.out.find(Utf8(fs::path(u8"曲 1.wav"))), std::string::npos) << run.out;
  const auto statuses = Statuses(dir / "rows.json");
  EXPECT_EQ(StatusOf(statuses, Utf8(fs::path(u8"アルバム\\曲 1.wav"))), "ok");
}

TEST_F(WindowsCli, PathsLongerThanMaxPath) {
  fs::path deep = in;
  for (int level = 0; deep.native().size() < 300; ++level) deep /= std::string(40, static_cast<char>('a' + level));
  MakeFolders(deep);
  testing::WriteFileBytes(Long(deep / "long.wav"), testing::MakeWav({}, Tone(0, 3.5)));
  const Result run = Batch({in.string(), out.string(), "--memory-limit", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path written = out / deep.lexically_relative(in) / "long.wav";
  ASSERT_GT(written.native().size(), 260u);
  EXPECT_TRUE(Exists(written));
}

TEST_F(WindowsCli, NamesWindowsCannotHoldFailTheirRow) {
  // Such names reach a tree from elsewhere (a share, WSL); made here the
  // only way Windows allows, through \\?\.
  MakeFolders(in / "sub.");
  testing::WriteFileBytes(Long(in / "aux.wav"), testing::MakeWav({}, Tone(0, 3.5)));
  testing::WriteFileBytes(Long(in / "sub." / "fine.wav"), testing::MakeWav({}, Tone(1, 3.5)));
  WriteWav(in / "good.wav", Tone(2, 3.5));
  const Result run = Batch({in.string(), out.string(), "--report", (dir / "rows.json").string()});
  EXPECT_EQ(run.status, 1);
  const auto statuses = Statuses(dir / "rows.json");
  EXPECT_EQ(StatusOf(statuses, "aux.wav"), "failed_write");
  EXPECT_EQ(StatusOf(statuses, "sub.\\fine.wav"), "failed_subfolder");
  EXPECT_EQ(StatusOf(statuses, "good.wav"), "ok");
  EXPECT_NE(run.err.find("Windows cannot hold the name \"aux.wav\" (it names a device)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Windows cannot hold the name \"sub.\" (it ends with a dot or a space)"), std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists(out / "aux.wav"));
  EXPECT_FALSE(Exists(out / "sub."));
}

TEST_F(WindowsCli, AnOutputHeldOpenIsNotReplaced) {
  WriteWav(in / "a.wav", Tone(0, 3.5));
  fs::create_directories(out);
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  testing::WriteFileBytes(out / "a.wav", old);
  // As a player or an editor holds it: others may read, nobody may delete.
  HANDLE held = ::CreateFileW((out / "a.wav").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Result run = Batch({in.string(), out.string(), "--overwrite", "--yes", "--report", (dir / "rows.json").string()});
  ::CloseHandle(held);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(StatusOf(Statuses(dir / "rows.json"), "a.wav"), "failed_write");
  EXPECT_EQ(testing::ReadFileBytes(out / "a.wav"), old);
  EXPECT_EQ(Names(out), std::vector<std::string>{"a.wav"}) << "no part file left";
}

// A run on two lanes held after reading its first two rows, then stopped
// from outside; the third row waits.
class StoppedRun : public WindowsCli {
 protected:
  void SetUp() override {
    for (int k = 0; k < 3; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 3.5));
    launch.env = {holds.Env()};
  }
  // A run left held by a failed assertion goes on and ends by itself.
  void TearDown() override { holds.ReleaseAll(); }
  // Starts the run (file-backed, so it has temporary files) and waits until rows 0 and 1 are held.
  Child StartHeld() {
    Child child = StartProgram(TARVEL_BATCH_BINARY, {in.string(), out.string(), "-j", "2", "--memory-limit", "1"},
                               dir.path(), launch);
    EXPECT_TRUE(holds.WaitFor({0, 1}));
    return child;
  }
  // Folders of tarvel-batch's temporary files in the scratch folder (the run's TMP).
  std::vector<std::string> TempFolders() {
    std::vector<std::string> found;
    for (const std::string& name : Names(dir.path())) {
      if (name.starts_with("tarvel-batch-")) found.push_back(name);
    }
    return found;
  }
  // The files in those folders.
  std::vector<std::string> TempFiles() {
    std::vector<std::string> found;
    for (const std::string& folder : TempFolders()) {
      for (const std::string& name : Names(dir / folder)) found.push_back(folder + "\\" + name);
    }
    return found;
  }
  // A run that quits at once removes its temporary files, but Windows keeps
  // a folder until the files in it are closed, which only the process's
  // end does (Windows 10's POSIX-style delete aside): the next run collects
  // such folders as it does a killed run's.
  void ExpectTemporaryFilesGone() {
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    launch.env = {};
    const Result next = Batch({in.string(), (dir / "next").string(), "-q"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(TempFolders(), std::vector<std::string>{});
  }
  // What the run left in the output folder.
  std::vector<std::string> Written() { return fs::exists(out) ? Names(out) : std::vector<std::string>{}; }
  Holds holds{dir / "holds"};
};

// Events sent through the run's console reach this process too, which is
// attached to it while it sends them: here they do nothing.
BOOL WINAPI IgnoreConsoleEvent(DWORD) { return TRUE; }

// Ctrl-C pressed in the run's console (which the run must have of its own).
::testing::AssertionResult PressCtrlC(const Child& child) {
  static const bool ignoring = ::SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
  (void)ignoring;
  ::FreeConsole();
  if (!::AttachConsole(static_cast<DWORD>(child.pid))) {
    return ::testing::AssertionFailure() << "cannot attach to the run's console (error " << ::GetLastError() << ")";
  }
  const bool sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const DWORD error = ::GetLastError();
  ::FreeConsole();
  if (!sent) return ::testing::AssertionFailure() << "Ctrl-C not sent (error " << error << ")";
  return ::testing::AssertionSuccess();
}

// An event delivered the way Windows delivers Ctrl-Break and a closed
// console: a thread of the system's control routine started in the
// process. Wine's console raises Ctrl-C only, so this is the way there.
::testing::AssertionResult Deliver(const Child& child, DWORD event) {
  const FARPROC routine = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
  if (routine == nullptr) return ::testing::AssertionFailure() << "kernel32 has no CtrlRoutine";
  HANDLE thread = ::CreateRemoteThread(child.process, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                                       reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
  if (thread == nullptr) {
    return ::testing::AssertionFailure() << "no thread started in the run (error " << ::GetLastError() << ")";
  }
  ::CloseHandle(thread);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Send(const Child& child, DWORD event) {
  return event == CTRL_C_EVENT ? PressCtrlC(child) : Deliver(child, event);
}

struct Stop {
  const char* name;
  DWORD event;
};

// A run stopped from its console while rows 0 and 1 are held.
class ConsoleEvent : public StoppedRun, public ::testing::WithParamInterface<Stop> {};

// The run stops as after Ctrl-C on Linux: it aborts the rows under way,
// cleans up and leaves the later row untouched.
TEST_P(ConsoleEvent, StopsTheRunAndCleansUp) {
  launch.ownConsole = true;
  FolderWatch messages(dir.path());  // stderr.txt is written there
  const Child child = StartHeld();
  ASSERT_FALSE(TempFolders().empty());
  const auto sent = Send(child, GetParam().event);
  const bool told = sent && messages.WaitUntil([&] {
    return ReadText(dir / "stderr.txt").find("Interrupted") != std::string::npos;
  });
  if (!told) ::TerminateProcess(child.process, 9);
  holds.ReleaseAll();
  const Result run = FinishProgram(child);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(told) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("3 files: 0 OK, 0 skipped, 0 failed, 2 aborted, 1 not converted (aborted)"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(TempFolders().empty());
  EXPECT_EQ(Written(), std::vector<std::string>{}) << "nothing written, no part file left";
}

INSTANTIATE_TEST_SUITE_P(Windows, ConsoleEvent,
                         ::testing::Values(Stop{"CtrlC", CTRL_C_EVENT}, Stop{"CtrlBreak", CTRL_BREAK_EVENT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second event does not wait for the rows under way: the run quits at
// once, without its temporary or part files.
TEST_F(StoppedRun, SecondConsoleEventQuitsAtOnce) {
  launch.ownConsole = true;
  const Child child = StartHeld();
  ASSERT_FALSE(TempFolders().empty());
  const auto first = Send(child, CTRL_C_EVENT);
  const auto second = first && Send(child, CTRL_BREAK_EVENT);
  if (!second) ::TerminateProcess(child.process, 9);
  const Result run = FinishProgram(child);  // held all along
  holds.ReleaseAll();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("stopped at once"), std::string::npos) << run.err;
  EXPECT_EQ(Written(), std::vector<std::string>{}) << "no part file left";
  ExpectTemporaryFilesGone();
}

// Windows ends a process soon after its console closes: a run that cannot
// finish its rows in that time (here, held) cleans up as a second event does.
TEST_F(StoppedRun, ClosedConsoleCleansUpBeforeTheSystemEndsTheRun) {
  launch.ownConsole = true;
  const Child child = StartHeld();
  ASSERT_FALSE(TempFolders().empty());
  const auto sent = Send(child, CTRL_CLOSE_EVENT);
  if (!sent) ::TerminateProcess(child.process, 9);
  const Result run = FinishProgram(child);  // held all along
  holds.ReleaseAll();
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("stopped at once"), std::string::npos) << run.err;
  EXPECT_EQ(Written(), std::vector<std::string>{}) << "no part file left";
  ExpectTemporaryFilesGone();
}

TEST_F(StoppedRun, AKilledRunsLeftoversGoWithTheNextRun) {
  const Child child = StartHeld();
  ASSERT_FALSE(TempFolders().empty());
  ::TerminateProcess(child.process, 9);  // as Task Manager ends it: no cleanup at all
  FinishProgram(child);
  holds.ReleaseAll();
  ASSERT_FALSE(TempFolders().empty());
  launch.env = {};
  const Result again = Batch({in.string(), out.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(TempFolders().empty());
}

}  // namespace
}  // namespace tarvel::cli_test
