#pragma once
// The busy popup (dialog 230): a small captioned box over the main window
// with one centred text, shown while the UI thread works. At most one is
// shown; Enter and Escape do nothing to it.

#include <windows.h>

#include <string>

namespace tarvel::win32 {

class BusyPopup {
 public:
  BusyPopup() = default;
  ~BusyPopup() { Hide(); }
  BusyPopup(const BusyPopup&) = delete;
  BusyPopup& operator=(const BusyPopup&) = delete;

  // Shows the popup with `text` and paints it, unless one is shown (then
  // the new text is dropped).
  void Show(HINSTANCE instance, HWND owner, const std::wstring& text);
  void Hide();
  bool Shown() const { return popup_ != nullptr; }

 private:
  static INT_PTR CALLBACK Proc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam);

  HWND popup_ = nullptr;
};

}  // namespace tarvel::win32
