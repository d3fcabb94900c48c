#pragma once
// An icon button's pictures, one for each state of a push button, given to
// the button as an image list: the icon itself, and for the disabled state
// a grey of it made here from its pixels. The system's own disabled
// drawing of an icon with an alpha channel is a grey square under Wine; a
// picture of our own draws the same everywhere.

#include <windows.h>
#include <commctrl.h>

#include <utility>
#include <vector>

namespace tarvel::win32 {

// Owns the image lists it gave to buttons; they live as long as it does.
class ButtonImages {
 public:
  ButtonImages() = default;
  ~ButtonImages();
  ButtonImages(const ButtonImages&) = delete;
  ButtonImages& operator=(const ButtonImages&) = delete;

  // Shows `icon`, `size` pixels square, on `button` (a BS_ICON push
  // button), greyed while the button is disabled; what it gave the button
  // before is freed. The icon stays the caller's and must outlive its use
  // here. False when the button took no image list: it then shows the
  // icon as the system draws it.
  bool Give(HWND button, HICON icon, int size);

 private:
  std::vector<std::pair<HWND, HIMAGELIST>> lists_;
};

}  // namespace tarvel::win32
