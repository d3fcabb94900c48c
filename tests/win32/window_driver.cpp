/*
 * Finds, starts and drives the program under test from outside its process. Windows are found by
 * enumerating the top-level ones and filtering on process, class and caption, and every wait polls
 * a condition through WaitUntil. Messages that must return a value are sent, while commands are
 * posted so the test keeps running while they are handled. Where a message carries a pointer the
 * system does not marshal, the data goes through memory allocated in the target process.
 */
#include "window_driver.h"

#include <commctrl.h>

#include <chrono>
#include <thread>

namespace tarvel::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kLookAgain = std::chrono::milliseconds(20);

struct Search {
  DWORD pid;
  std::wstring className;
  std::wstring caption;  // empty: any
  HWND except;
  HWND found;
};

// The caption the system keeps: no message to a window that may be busy.
std::wstring Caption(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Returning TRUE goes on to the next window; FALSE stops at the first match, so the result is the
// topmost one in Z order.
BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto& s = *reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != s.pid || window == s.except || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (!s.className.empty() && s.className != name) return TRUE;
  if (!s.caption.empty() && Caption(window) != s.caption) return TRUE;
  s.found = window;
  return FALSE;
}

HWND FindTopLevel(DWORD pid, const std::wstring& className, const std::wstring& caption, HWND except) {
  Search s{pid, className, caption, except, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::wstring ProgramBeside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path = path.substr(0, path.find_last_of(L'\\') + 1);
  // The tests live in tests\, the programs in bin\ beside it.
  return path + L"..\\bin\\" + name;
}

}  // namespace

// `done` is tried before the clock is read, so it runs at least once, and a slow `done` can
// stretch the wait past the limit.
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kLookAgain);
  }
  return true;
}

TarvelProcess::TarvelProcess() {
  std::wstring line = L"\"" + ProgramBeside(L"tarvel.exe") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into the command line, hence the mutable buffer. On failure the
  // zeroed handles make Started() false.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
    process_ = PROCESS_INFORMATION{};
  }
}

TarvelProcess::~TarvelProcess() {
  if (process_.hProcess == nullptr) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    // Termination is asynchronous: without this wait the next test could start while the old
    // process still holds its files and windows.
    WaitForSingleObject(process_.hProcess, INFINITE);
  }
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

HWND TarvelProcess::WaitForWindow() {
  if (!Started()) return nullptr;
  WaitUntil([&] {
    // Main window, popup and message boxes share the dialog class, so the exact caption, spaces
    // and case included, tells them apart. window_ is set before DialogShown runs, which excludes
    // it from that search.
    window_ = FindTopLevel(process_.dwProcessId, L"#32770", L" TarVel  ", nullptr);
    return window_ != nullptr && DialogShown(L"TarVel") == nullptr;
  });
  return window_;
}

// `code` is written only when the process has ended; on false it keeps the caller's value.
bool TarvelProcess::WaitForExit(DWORD& code) {
  if (!Started()) return false;
  if (!WaitUntil([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; })) return false;
  GetExitCodeProcess(process_.hProcess, &code);
  return true;
}

HWND TarvelProcess::MessageBoxShown() const { return DialogShown(L"tarvel"); }

HWND TarvelProcess::DialogShown(const std::wstring& caption) const {
  return FindTopLevel(process_.dwProcessId, L"#32770", caption, window_);
}

// Asked of the window itself: across processes GetWindowText answers with
// the caption the system keeps, which an edit's text is not.
std::wstring WindowText(HWND window) {
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT counts the terminator in the buffer size but not in its result, so one extra
  // character is allocated and resize then trims it.
  std::wstring text(std::size_t(length) + 1, L'\0');
  text.resize(std::size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::wstring MessageText(HWND box) {
  // A message box's text is its static 0xFFFF.
  return WindowText(GetDlgItem(box, 0xFFFF));
}

void Answer(HWND box, int id) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

void Click(HWND window, int id) {
  const HWND control = GetDlgItem(window, id);
  if (control == nullptr) return;
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  // The button type is a value in the low style bits, not a flag, so it is masked out before
  // comparing.
  const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  if (lstrcmpiW(name, L"Button") == 0 && style == BS_AUTOCHECKBOX) {
    const LRESULT now = SendMessageW(control, BM_GETCHECK, 0, 0);
    // A posted WM_COMMAND does not toggle the box as a real click would. The new state is sent
    // first, so the handler already reads it.
    SendMessageW(control, BM_SETCHECK, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  }
  // Posted: a click's handler may run long (a whole batch run).
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }

bool Checked(HWND window, int id) { return SendMessageW(GetDlgItem(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SendDpiChanged(HWND window, DWORD pid, int dpi) {
  RECT now{};
  GetWindowRect(window, &now);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return;
  void* remote = VirtualAllocEx(process, nullptr, sizeof now, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(process, remote, &now, sizeof now, nullptr);
  // The rectangle's address must be valid in the receiving process. Sending returns only after the
  // handler is done, so the memory can then be freed.
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
}

std::vector<std::vector<std::wstring>> ListCells(HWND list, DWORD pid, int columns) {
  std::vector<std::vector<std::wstring>> rows;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return rows;
  constexpr SIZE_T kTextChars = 1024;
  // One remote block holds the LVITEMW and, right behind it, the text buffer. Both processes need
  // the same bitness for the structure's layout to agree.
  const SIZE_T bytes = sizeof(LVITEMW) + kTextChars * sizeof(wchar_t);
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < columns; ++c) {
      LVITEMW item{};
      item.iSubItem = c;
      item.cchTextMax = int(kTextChars);
      // An address in the target process: the list writes there, and it must not be dereferenced
      // here.
      item.pszText = reinterpret_cast<LPWSTR>(remote + sizeof(LVITEMW));
      WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
      // The result is the number of characters copied, without the terminator, which sizes the
      // read that follows.
      const auto length = SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(r), reinterpret_cast<LPARAM>(remote));
      std::wstring text(std::size_t(length), L'\0');
      ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(), std::size_t(length) * sizeof(wchar_t), nullptr);
      cells.push_back(text);
    }
    rows.push_back(cells);
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return rows;
}

}  // namespace tarvel::testing
