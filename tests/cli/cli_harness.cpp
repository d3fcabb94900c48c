#include "cli_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tarvel::cli_test {
namespace {

// The fixed environment; an extra "NAME=value" replaces the fixed one of that name.
std::vector<std::string> Environment(const fs::path& scratch, const std::vector<std::string>& extra) {
  std::vector<std::string> env{"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TMPDIR=" + scratch.string()};
  for (const std::string& setting : extra) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(setting);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

Child StartProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                   const Launch& launch) {
  args.insert(args.begin(), program);
  std::vector<std::string> env = Environment(scratch, launch.env);
  const auto argv = Pointers(args), envp = Pointers(env);

  const fs::path outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
  const fs::path inFile = launch.stdinFile.empty() ? fs::path("/dev/null") : launch.stdinFile;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  if (launch.stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, launch.stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child child{-1, scratch};
  if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << program;
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

Result FinishProgram(const Child& child) {
  Result result;
  if (child.pid < 0) return result;
  int status = 0;
  waitpid(child.pid, &status, 0);
  result.status = ExitStatus(status);
  result.out = ReadText(child.scratch / "stdout.txt");
  result.err = ReadText(child.scratch / "stderr.txt");
  return result;
}

Result RunProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                  const std::function<void(pid_t)>& whileRunning, const Launch& launch) {
  const Child child = StartProgram(program, std::move(args), scratch, launch);
  if (whileRunning && child.pid >= 0) whileRunning(child.pid);
  return FinishProgram(child);
}

Result RunOnTerminal(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                     int columns, const std::vector<std::string>& env) {
  args.insert(args.begin(), program);
  std::vector<std::string> environment = Environment(scratch, env);
  const auto argv = Pointers(args), envp = Pointers(environment);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = 40;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  Result result;
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the child closed its side
    }
  }
  ::close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = ExitStatus(status);
  return result;
}

FolderWatch::FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
  ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE);
}

FolderWatch::~FolderWatch() { ::close(fd_); }

bool FolderWatch::WaitUntil(const std::function<bool()>& done) {
  alignas(inotify_event) char buffer[4096];
  for (int quiet = 0; quiet < 300;) {  // five minutes without an event
    if (done()) return true;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) {
      ++quiet;
      continue;
    }
    quiet = 0;
    if (::read(fd_, buffer, sizeof buffer) < 0 && errno != EINTR) return done();
  }
  return false;
}

Holds::Holds(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder);
  watch_ = std::make_unique<FolderWatch>(folder);
}

std::string Holds::Env() const { return "TARVEL_TEST_HOLD=" + folder_.string(); }

bool Holds::WaitFor(std::initializer_list<int> rows) {
  return watch_->WaitUntil([&] {
    return std::all_of(rows.begin(), rows.end(), [&](int row) { return fs::exists(folder_ / std::to_string(row)); });
  });
}

void Holds::Release(int row) { fs::remove(folder_ / std::to_string(row)); }

void Holds::ReleaseAll() {
  watch_.reset();
  fs::remove_all(folder_);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::ordered_json ReadJson(const fs::path& path) { return nlohmann::ordered_json::parse(ReadText(path)); }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::int16_t> Tone(int seed, double seconds, int channels, double amplitude) {
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    const double v = amplitude * std::sin(2 * M_PI * (200 + 50 * seed) * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.8 * t)) +
                     0.3 * amplitude * std::sin(2 * M_PI * 2500 * t);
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

}  // namespace tarvel::cli_test
