/*
 * Keeps one modeless dialog whose handle doubles as the shown flag: Show sets it, Hide destroys
 * the window and clears it.
 */
#include "win32/busy_popup.h"

namespace tarvel::win32 {

INT_PTR CALLBACK BusyPopup::Proc(HWND popup, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The pointer Show passed in; it is used only while the dialog is being created, so the text
      // need not outlive Show.
      SetDlgItemTextW(popup, 1045, reinterpret_cast<const wchar_t*>(lParam));
      return TRUE;
    case WM_COMMAND: return TRUE;  // neither OK nor Cancel closes it
    case WM_CLOSE: return TRUE;
    default: return FALSE;
  }
}

void BusyPopup::Show(HINSTANCE instance, HWND owner, const std::wstring& text) {
  if (popup_ != nullptr) return;
  popup_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(230), owner, Proc, reinterpret_cast<LPARAM>(text.c_str()));
  if (popup_ == nullptr) return;
  ShowWindow(popup_, SW_SHOWNORMAL);
  // Paints now, as a busy thread may not return to its message loop for a while.
  UpdateWindow(popup_);
}

void BusyPopup::Hide() {
  if (popup_ == nullptr) return;
  ShowWindow(popup_, SW_HIDE);
  DestroyWindow(popup_);
  popup_ = nullptr;
}

}  // namespace tarvel::win32
