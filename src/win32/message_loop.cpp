#include "win32/message_loop.h"

namespace tarvel::win32 {
namespace {

// A burst of posted messages must not keep a round from returning.
constexpr int kMostPerRound = 256;

bool IsEnter(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) &&
         msg.wParam == (msg.message == WM_CHAR ? WPARAM('\r') : WPARAM(VK_RETURN));
}

}  // namespace

void MessageLoop::Handle(MSG& msg) {
  if (mediaKeys_ != nullptr && TranslateAcceleratorW(dialog_, mediaKeys_, &msg)) return;
  const HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  // Enter means the default button only: a focused button does not take
  // its place, and while it is disabled Enter does nothing.
  if (root == dialog_ && IsEnter(msg)) {
    const HWND button = GetDlgItem(dialog_, defaultButton_);
    if (msg.message == WM_KEYDOWN && button != nullptr && IsWindowEnabled(button)) {
      SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(defaultButton_, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    return;
  }
  // The main window, the busy popup and the About box: each handles its
  // own Tab, Escape and mnemonics.
  if (root != nullptr && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void MessageLoop::Run() {
  MSG msg;
  while (!quit_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) break;  // WM_QUIT: the session ends
    Handle(msg);
  }
}

void MessageLoop::PumpPending() {
  MSG msg;
  for (int i = 0; i < kMostPerRound && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));  // for the main loop to see
      return;
    }
    Handle(msg);
  }
}

void MessageLoop::PaintPending() {
  MSG msg;
  for (int i = 0; i < kMostPerRound && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i) {
    DispatchMessageW(&msg);
  }
}

WindowPump::WindowPump(MessageLoop& loop) : loop_(loop), woken_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

WindowPump::~WindowPump() { CloseHandle(woken_); }

void WindowPump::RunOnce() {
  const DWORD why = MsgWaitForMultipleObjectsEx(1, &woken_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (why == WAIT_OBJECT_0) return;
  loop_.PumpPending();
}

void WindowPump::Wake() { SetEvent(woken_); }

}  // namespace tarvel::win32
