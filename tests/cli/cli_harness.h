#pragma once
// tarvel-batch run as a separate process on generated folders: stdout and
// stderr in files of a scratch folder (or stdout into a pipe, or all of it
// on a pseudo-terminal), stdin empty or from a file, the locale fixed.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarvel::cli_test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> env;  // over LC_ALL=C.UTF-8, PATH and TMPDIR=scratch
  fs::path stdinFile;            // empty: /dev/null
  int stdoutFd = -1;             // the child's stdout instead of a file
  bool ownConsole = false;       // Windows: a console of its own, for console control events
};

struct Child {
  pid_t pid = -1;
  fs::path scratch;
  void* process = nullptr;  // Windows: the process's handle
};

Child StartProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                   const Launch& launch = {});
Result FinishProgram(const Child& child);
// Runs a program to its end; `whileRunning` (if any) gets the child's pid.
Result RunProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                  const std::function<void(pid_t)>& whileRunning = {}, const Launch& launch = {});

// A pipe for a child's stdout (Launch::stdoutFd = write), read here; both
// ends are kept from children, which get the write end only as stdout.
struct Pipe {
  int read = -1;
  int write = -1;
};
Pipe OpenPipe();
void CloseEnd(int& fd);
// What `fd` gives up to the next newline (without it); empty at the end.
std::string ReadLine(int fd);

// Runs a program on a pseudo-terminal `columns` wide (stdin, stdout and
// stderr all on it) and returns all it wrote there, in order. POSIX only.
Result RunOnTerminal(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                     int columns, const std::vector<std::string>& env = {});

// Waits for what happens in a folder (names made, moved in or removed,
// files written) through inotify or Windows's change notifications: for
// events, never for a time. The limit
// of WaitUntil is minutes, only to turn a hang into a failure.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // True once `done()` holds, checked at first and after each event.
  bool WaitUntil(const std::function<bool()>& done);

 private:
  int fd_ = -1;              // POSIX: inotify
  void* notice_ = nullptr;   // Windows: a change notification
};

// A run held at known points (TARVEL_TEST_HOLD): each row, once read, makes
// a file named after its row number in the hold folder and waits until it
// is gone.
class Holds {
 public:
  explicit Holds(const fs::path& folder);
  // The variable that gives a run this hold folder.
  std::string Env() const;
  // Waits until every one of `rows` is held.
  bool WaitFor(std::initializer_list<int> rows);
  void Release(int row);
  // Releases every held row, and no row is held from now on.
  void ReleaseAll();

 private:
  fs::path folder_;
  std::unique_ptr<FolderWatch> watch_;
};

// The separator of folders in the paths tarvel-batch prints and reports.
inline const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));
// The variable that names the temporary folder first: TMPDIR, or TMP on Windows.
extern const std::string kTempVariable;

std::string ReadText(const fs::path& path);
nlohmann::ordered_json ReadJson(const fs::path& path);
std::vector<std::string> Names(const fs::path& folder);
std::vector<std::string> Lines(const std::string& text);
// The rows of a CSV report as "subfolder file" (the raw cells); fails the
// test where a number cell is guarded like a name.
std::vector<std::string> CsvFiles(const std::string& csv);

struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // in what stderr says
};

std::vector<std::int16_t> Tone(int seed, double seconds, int channels = 2, double amplitude = 5000);
void WriteWav(const fs::path& path, const std::vector<std::int16_t>& samples, testing::WavSpec spec = {});

class BatchCli : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path in = dir / "in";
  fs::path out = dir / "out";
  Launch launch;  // how the next Batch runs

  Result Batch(std::vector<std::string> args, const std::function<void(pid_t)>& whileRunning = {}) {
    return RunProgram(TARVEL_BATCH_BINARY, std::move(args), dir.path(), whileRunning, launch);
  }
  // top.wav, album/Song.WAV, album/mono.wav and album/eight-bit.wav (fails).
  void MakeFolder();
  // Each case is refused before any work: exit 2, its message, nothing on stdout.
  void ExpectUsageErrors(const std::vector<UsageCase>& cases);
};

}  // namespace tarvel::cli_test
