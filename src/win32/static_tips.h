#pragma once
// Statics that show what fits of a long text (its middle gives way) and
// then the whole text as their tooltip.

#include <windows.h>

#include <string>

namespace tarvel::win32 {

class StaticTips {
 public:
  explicit StaticTips(HWND dialog);
  ~StaticTips();
  StaticTips(const StaticTips&) = delete;
  StaticTips& operator=(const StaticTips&) = delete;

  // Sets the static's text; its tooltip is the text when it does not fit,
  // none otherwise.
  void SetText(HWND control, const std::wstring& text);

 private:
  bool Fits(HWND control, const std::wstring& text) const;

  HWND dialog_;
  HWND tips_ = nullptr;
};

}  // namespace tarvel::win32
