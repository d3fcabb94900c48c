// Windows's side of cli_harness.h: CreateProcessW with the standard
// streams in files, change notifications for the folder watch.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <map>

#include "cli_harness.h"

namespace tarvel::cli_test {

// Starts the program under test with its standard streams bound to files in a scratch folder,
// waits for it and reads those files back as the result. StartProgram builds the command line and
// environment and hands the process handle to a Child; FinishProgram waits on that handle and
// closes it, so a Child is finished once. A test can put a pipe's write end in place of the output
// file, then read lines while the program runs. The folder watch stands apart and lets a test
// sleep until files change.
const std::string kTempVariable = "TMP";

namespace {

std::wstring Wide(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())).native(); }

// The parent's environment with the fixed settings and the extras over it.
std::wstring EnvironmentBlock(const fs::path& scratch, const std::vector<std::string>& extra) {
  // Later writes to a name replace earlier ones: the parent's values first, then the fixed
  // settings, then the extras.
  std::map<std::wstring, std::wstring> values;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* at = block; *at != L'\0'; at += std::wcslen(at) + 1) {
      const std::wstring entry(at);
      // The search starts at 1 because Windows keeps entries whose names begin with '=', such as
      // "=C:=C:\work"; this one splits into "=C:" and "C:\work".
      const std::size_t equals = entry.find(L'=', 1);
      if (equals != std::wstring::npos) values[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(block);
  }
  values[L"LC_ALL"] = L"C.UTF-8";
  for (const wchar_t* name : {L"TMP", L"TEMP", L"TMPDIR"}) values[name] = scratch.native();
  for (const std::string& setting : extra) {
    const std::size_t equals = setting.find('=');
    values[Wide(setting.substr(0, equals))] = Wide(setting.substr(equals + 1));
  }
  std::wstring out;
  // Each entry ends in a NUL and one more ends the block. The NUL is added as a character, since
  // an empty literal would add nothing.
  for (const auto& [name, value] : values) out += name + L"=" + value + L'\0';
  return out + L'\0';
}

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // Quotes go around every argument, so that empty ones and ones with spaces arrive as one.
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are special only before a quote, so they are held back until the next character
    // is known. One backslash and a quote become three backslashes and a quote; in C:\in\a they
    // stay single.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// The caller closes the handle. Full sharing lets other handles read, write or delete the file
// while the child has it open.
HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A copy of a descriptor's handle that a child inherits; the descriptor
// itself stays this process's own.
HANDLE InheritableCopy(int fd) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), ::GetCurrentProcess(),
                    &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

Pipe OpenPipe() {
  // Neither end is inherited: a child holding a stray write end would keep the reader from seeing
  // the end of the pipe. Binary mode passes line ends through unchanged.
  int ends[2] = {-1, -1};
  if (::_pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0) ADD_FAILURE() << "no pipe";
  return {ends[0], ends[1]};
}

void CloseEnd(int& fd) {
  if (fd >= 0) ::_close(fd);
  // The -1 makes a second call harmless.
  fd = -1;
}

// Reads byte by byte so that nothing after the newline is taken from the next call. An empty
// result means either an empty line or the end of the pipe.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::_read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

Child StartProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                   const Launch& launch) {
  const std::wstring path = fs::absolute(fs::path(program)).make_preferred().native();
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring command = Quoted(path);
  for (const std::string& arg : args) command += L" " + Quoted(Wide(arg));
  std::wstring environment = EnvironmentBlock(scratch, launch.env);

  HANDLE in = Inheritable(launch.stdinFile.empty() ? fs::path(L"NUL") : launch.stdinFile, GENERIC_READ, OPEN_EXISTING);
  // This process closes its copy after the start; the reader of a pipe sees its end only when the
  // last write handle is gone.
  HANDLE out = launch.stdoutFd >= 0 ? InheritableCopy(launch.stdoutFd)
                                    : Inheritable(scratch / "stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = Inheritable(scratch / "stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  // Pid -1 and a null process mark a program that did not start; RunProgram and FinishProgram test
  // for them.
  Child child{-1, scratch, nullptr};
  // A process group of its own: the Ctrl-Break a test sends reaches this
  // program and nothing else. With a console of its own, that console is
  // the group: a group would also make it ignore Ctrl-C.
  const DWORD flags =
      CREATE_UNICODE_ENVIRONMENT | (launch.ownConsole ? CREATE_NEW_CONSOLE : CREATE_NEW_PROCESS_GROUP);
  if (::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, flags, environment.data(), nullptr,
                       &startup, &started)) {
    ::CloseHandle(started.hThread);
    child.pid = static_cast<pid_t>(started.dwProcessId);
    child.process = started.hProcess;
  } else {
    ADD_FAILURE() << "cannot start " << program << " (error " << ::GetLastError() << ")";
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  return child;
}

Result FinishProgram(const Child& child) {
  Result result;
  // Nothing was started, so there is nothing to wait for and the result keeps its defaults.
  if (child.process == nullptr) return result;
  ::WaitForSingleObject(child.process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.process, &code);
  ::CloseHandle(child.process);
  result.status = static_cast<int>(code);
  // With launch.stdoutFd set, the output went to that descriptor and this file is not from this
  // run.
  result.out = ReadText(child.scratch / "stdout.txt");
  result.err = ReadText(child.scratch / "stderr.txt");
  return result;
}

Result RunProgram(const std::string& program, std::vector<std::string> args, const fs::path& scratch,
                  const std::function<void(pid_t)>& whileRunning, const Launch& launch) {
  const Child child = StartProgram(program, std::move(args), scratch, launch);
  // Runs before the wait, so the callback can act on the live program, such as by sending it a
  // signal.
  if (whileRunning && child.pid >= 0) whileRunning(child.pid);
  return FinishProgram(child);
}

Result RunOnTerminal(const std::string&, std::vector<std::string>, const fs::path&, int, const std::vector<std::string>&) {
  ADD_FAILURE() << "no pseudo-terminal on Windows";
  return {};
}

FolderWatch::FolderWatch(const fs::path& folder) {
  const DWORD what = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                     FILE_NOTIFY_CHANGE_LAST_WRITE;
  HANDLE notice = ::FindFirstChangeNotificationW(folder.c_str(), FALSE, what);
  // Failure is stored as null, the one value the destructor and WaitUntil check for.
  notice_ = notice == INVALID_HANDLE_VALUE ? nullptr : notice;
}

FolderWatch::~FolderWatch() {
  if (notice_ != nullptr) ::FindCloseChangeNotification(notice_);
}

bool FolderWatch::WaitUntil(const std::function<bool()>& done) {
  for (int quiet = 0; quiet < 300;) {  // five minutes without an event
    // Asked before each wait, so a condition that already holds returns at once, and one that
    // changes without an event is noticed at the next one-second timeout.
    if (done()) return true;
    if (notice_ == nullptr || ::WaitForSingleObject(notice_, 1000) != WAIT_OBJECT_0) {
      ++quiet;
      continue;
    }
    // An event restarts the count of quiet seconds. The notification is armed again before done()
    // is asked, so a change during that call still wakes the next wait.
    quiet = 0;
    ::FindNextChangeNotification(notice_);
  }
  return false;
}

}  // namespace tarvel::cli_test
