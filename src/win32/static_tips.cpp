/*
 * Sets the text of static controls and gives those whose text is too wide a tooltip with all of
 * it. One tooltip window serves every control of the dialog, each registered as a tool under its
 * own window handle. If that window could not be created, the texts are still set, without tips.
 */
#include "win32/static_tips.h"

#include <commctrl.h>

#include "win32/control_text.h"

namespace tarvel::win32 {

StaticTips::StaticTips(HWND dialog) : dialog_(dialog) {
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  // Setting a maximum width also lets the tooltip break a long text over several lines.
  if (tips_ != nullptr) SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
}

StaticTips::~StaticTips() {
  if (tips_ != nullptr) DestroyWindow(tips_);
}

bool StaticTips::Fits(HWND control, const std::wstring& text) const {
  RECT room{};
  GetClientRect(control, &room);
  // A client rectangle starts at 0, so its right edge is the width.
  return TextWidth(control, text) <= room.right;
}

void StaticTips::SetText(HWND control, const std::wstring& text) {
  SetWindowTextW(control, text.c_str());
  if (tips_ == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = dialog_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  // The dialog and the control's handle together identify the tool. The old one goes first, so
  // that a text which now fits leaves no outdated tip and a long one is not registered twice.
  SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text.empty() || Fits(control, text)) return;
  // A static takes no mouse messages without SS_NOTIFY; the tooltip
  // watches it through its own subclass.
  SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace tarvel::win32
