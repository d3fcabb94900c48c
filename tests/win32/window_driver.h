#pragma once
// Drives a running tarvel.exe from another process, through the messages
// a user's actions send: clicks as WM_COMMAND, texts as WM_SETTEXT, the
// list's cells read with LVM_GETITEMTEXTW in the program's own memory, and
// its message boxes found, read and answered.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvel::testing {

// Waits until `done` holds, looking again as the program moves on; false
// when it has not held within a generous time (a guard against a hang).
bool WaitUntil(const std::function<bool()>& done);

class TarvelProcess {
 public:
  // Starts tarvel.exe beside this test program.
  TarvelProcess();
  ~TarvelProcess();
  TarvelProcess(const TarvelProcess&) = delete;
  TarvelProcess& operator=(const TarvelProcess&) = delete;

  bool Started() const { return process_.hProcess != nullptr; }
  DWORD Id() const { return process_.dwProcessId; }
  // Its main window once shown and its start-up done (the busy popup
  // gone); null if it never came.
  HWND WaitForWindow();
  HWND Window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  // Ends, and its exit code; false if it did not end.
  bool WaitForExit(DWORD& code);

  // A message box of this process: its text, or empty when none is shown.
  HWND MessageBoxShown() const;
  // A top-level dialog of this process with `caption`, other than the main
  // window.
  HWND DialogShown(const std::wstring& caption) const;

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

std::wstring WindowText(HWND window);
// The text of a message box's message.
std::wstring MessageText(HWND box);
// Answers a message box or dialog with the command `id` (IDOK, IDCANCEL).
void Answer(HWND box, int id);
// A click on a button or check box of the window, as the user's would
// arrive: the control toggles itself where it does, then tells the window.
void Click(HWND window, int id);
bool Enabled(HWND window, int id);
bool Checked(HWND window, int id);

// WM_DPICHANGED as the system sends it on a move to a monitor of `dpi`,
// its suggested rectangle (the window's own) in the memory of process `pid`.
void SendDpiChanged(HWND window, DWORD pid, int dpi);

// The cells of a list view of process `pid`: rows of columns.
std::vector<std::vector<std::wstring>> ListCells(HWND list, DWORD pid, int columns);

}  // namespace tarvel::testing
