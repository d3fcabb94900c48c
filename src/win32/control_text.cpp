/*
 * Asks the control itself for its text and its font.
 */
#include "win32/control_text.h"

namespace tarvel::win32 {

std::wstring ControlText(HWND control) {
  // One more for the terminator; the resize then cuts to the count copied: "abc" takes 4, then 3.
  std::wstring text(std::size_t(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(control, text.data(), int(text.size()))));
  return text;
}

int TextWidth(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  // A fresh DC holds the system font, which would measure differently.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

}  // namespace tarvel::win32
