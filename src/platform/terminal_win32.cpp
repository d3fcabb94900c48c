// Windows's side of terminal.h: the console API.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "platform/terminal.h"
#include "platform/win32_util.h"

namespace tarvel::platform {
namespace {

HANDLE HandleFor(Stream stream) {
  switch (stream) {
    case Stream::Input:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case Stream::Output:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::Error:
      break;
  }
  return ::GetStdHandle(STD_ERROR_HANDLE);
}

void SwitchOnEscapes(HANDLE console) {
  DWORD mode = 0;
  if (::GetConsoleMode(console, &mode)) {
    ::SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

void PrepareConsole() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  // The C runtime would write CR LF for LF: reports and tables keep the
  // bytes they have on Linux. The console itself starts a new line on LF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  SwitchOnEscapes(HandleFor(Stream::Output));
  SwitchOnEscapes(HandleFor(Stream::Error));
}

// _isatty is true for the NUL device too; only a console has a mode.
bool IsTerminal(Stream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleFor(stream), &mode) != 0;
}

int TerminalColumns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(HandleFor(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool TakesEscapes(Stream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleFor(stream), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void WriteToErrorAtOnce(const char* text) {
  DWORD written = 0;
  ::WriteFile(HandleFor(Stream::Error), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void QuitProcess(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace tarvel::platform
