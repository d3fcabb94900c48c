// POSIX's side of cli_harness.h: posix_spawn, a pseudo-terminal, inotify.
#include "cli_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tarvel::cli_test {

const std::string kTempVariable = "TMPDIR";

namespace {

// The fixed environment; an extra "NAME=value" replaces the fixed one of that name.
std::vector<std::string> Environment(const fs::path& scratch, const std::vector<std::string>& extra) {
  std::vector<std::string> env{"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "TMPDIR=" + scratch.string()};
  for (const std::string& setting : extra) {
    // The name keeps its "=", so "TMPDIR=" cannot match a longer name. Every setting needs an "=":
    // without one the name is empty and matches all entries.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(setting);
  }
  return env;
}

// The pointers lead into the given strings, which must outlive them and stay unchanged. The
// closing null ends the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A signal is told apart from a normal exit by adding 128, so signal 9 gives 137.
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
    // The duplicate does not inherit close-on-exec, so a pipe end from OpenPipe stays open in the
    // child as its stdout only.
    posix_spawn_file_actions_adddup2(&actions, launch.stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child child{-1, scratch};
  if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << program;
    // The pid is unspecified after a failed spawn. The reset lets FinishProgram recognise a child
    // that never started.
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

Result FinishProgram(const Child& child) {
  Result result;
  // Waiting for pid -1 would collect any child, perhaps another run's, so the default status of -1
  // is returned instead.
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
  // The callback runs before the wait, so it has to return before the child's end is collected.
  if (whileRunning && child.pid >= 0) whileRunning(child.pid);
  return FinishProgram(child);
}

Pipe OpenPipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
  return {ends[0], ends[1]};
}

void CloseEnd(int& fd) {
  if (fd >= 0) ::close(fd);
  // The -1 makes a second close do nothing, instead of closing an unrelated file that was given
  // the same number.
  fd = -1;
}

// Reads one byte at a time so that nothing after the newline is taken from the next call.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

Result RunOnTerminal(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                     int columns, const std::vector<std::string>& env) {
  args.insert(args.begin(), program);
  std::vector<std::string> environment = Environment(scratch, env);
  // Built before the fork, so the child has only to call execve, and exits with 127 if that fails.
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
      // Stdout and stderr share the terminal, so both end up in out, and err stays empty.
      result.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the child closed its side
    }
  }
  ::close(master);
  int status = 0;
  // Waits only after reading to the end: a child blocked on a full terminal would never exit.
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
    // Checked before polling, so a condition met before the call needs no event.
    if (done()) return true;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) {
      // Each quiet poll lasts a second and any event resets the count, so only 300 quiet seconds
      // in a row give up.
      ++quiet;
      continue;
    }
    quiet = 0;
    // The events are read just to empty the queue; their content is ignored, as done() looks at
    // the folder itself.
    if (::read(fd_, buffer, sizeof buffer) < 0 && errno != EINTR) return done();
  }
  return false;
}

}  // namespace tarvel::cli_test
