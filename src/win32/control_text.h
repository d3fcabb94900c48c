#pragma once
// What a control shows and how wide a text runs in its font.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace tarvel::win32 {

std::wstring ControlText(HWND control);
// Pixels `text` takes in one line in the control's own font.
int TextWidth(HWND control, const std::wstring& text);

}  // namespace tarvel::win32
