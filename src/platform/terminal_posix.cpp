// POSIX's side of terminal.h.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/terminal.h"

namespace tarvel::platform {
namespace {

int Descriptor(Stream stream) {
  switch (stream) {
    case Stream::Input:
      return STDIN_FILENO;
    case Stream::Output:
      return STDOUT_FILENO;
    case Stream::Error:
      break;
  }
  return STDERR_FILENO;
}

}  // namespace

// A closed standard output is noticed where a write fails, and stops the
// run as Ctrl-C does: no SIGPIPE.
void PrepareConsole() { std::signal(SIGPIPE, SIG_IGN); }

bool IsTerminal(Stream stream) { return ::isatty(Descriptor(stream)) != 0; }

int TerminalColumns(Stream stream) {
  winsize size{};
  if (::ioctl(Descriptor(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

bool TakesEscapes(Stream) { return true; }

void WriteToErrorAtOnce(const char* text) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
}

void QuitProcess(int status) { ::_exit(status); }

}  // namespace tarvel::platform
