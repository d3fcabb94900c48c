// The main dialog's icon buttons as the system draws them, enabled and
// disabled, with the visual theme (Wine's own is on in a new prefix) and
// in the classic look: disabled, each shows its icon's shape in grey where
// enabled it shows the icon, and the button's face wherever the icon is
// clear (not a grey square over the icon's box, not nothing).

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

#include "canvas.h"
#include "win32/button_images.h"
#include "window/control_ids.h"

using namespace tarvel;
using tarvel::testing::Canvas;

namespace {

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct IconButton {
  ControlId id;
  int icon;
};

constexpr IconButton kIconButtons[] = {
    {kIdPlay, 136},  {kIdPlayStop, 137},           {kIdPlaySkip, 138},           {kIdPlayBack, 139}, {kIdShuffle, 175},
    {kIdAbort, 148}, {kIdInputFolderButton, 145}, {kIdOutputFolderButton, 146}, {kIdStart, 229},
};

void PrintTo(const IconButton& b, std::ostream* out) { *out << "button " << int(b.id) << ", icon " << b.icon; }

int Red(COLORREF c) { return GetRValue(c); }
int Green(COLORREF c) { return GetGValue(c); }
int Blue(COLORREF c) { return GetBValue(c); }
bool IsGrey(COLORREF c) { return Red(c) == Green(c) && Green(c) == Blue(c); }
bool FarFrom(COLORREF a, COLORREF b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b)) > 96;
}

// What the button draws of its client area now.
void Render(HWND button, const Canvas& canvas) {
  SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT | PRF_ERASEBKGND);
}

struct Look {
  const char* name;
  bool themed;
};

constexpr Look kLooks[] = {{"Themed", true}, {"Classic", false}};

void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

class IconButtonTest : public ::testing::TestWithParam<std::tuple<IconButton, Look>> {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102), nullptr, QuietProc, 0);
    icon_ = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Button().icon), IMAGE_ICON, 16, 16, 0));
  }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
    if (icon_ != nullptr) DestroyIcon(icon_);
  }
  const IconButton& Button() const { return std::get<0>(GetParam()); }
  const Look& TheLook() const { return std::get<1>(GetParam()); }

  HWND dialog_ = nullptr;
  HICON icon_ = nullptr;
};

}  // namespace

TEST_P(IconButtonTest, DisabledShowsTheIconsShapeInGrey) {
  ASSERT_NE(dialog_, nullptr);
  ASSERT_NE(icon_, nullptr);
  const HWND button = GetDlgItem(dialog_, Button().id);
  if (!TheLook().themed) SetWindowTheme(button, L"", L"");
  win32::ButtonImages images;
  ASSERT_TRUE(images.Give(button, icon_, 16));
  RECT client{};
  GetClientRect(button, &client);
  Canvas enabled(client.right, client.bottom);
  Canvas disabled(client.right, client.bottom);
  EnableWindow(button, TRUE);
  Render(button, enabled);
  EnableWindow(button, FALSE);
  Render(button, disabled);

  // The face just inside the frame, left of the icon, in each state.
  const int middle = client.bottom / 2;
  const COLORREF enabledFace = enabled.At(3, middle);
  const COLORREF disabledFace = disabled.At(3, middle);
  int iconPixels = 0;
  int clearInBoth = 0;
  int drawnWhereClear = 0;
  int notGrey = 0;
  for (int y = 3; y < client.bottom - 3; ++y) {
    for (int x = 3; x < client.right - 3; ++x) {
      const COLORREF on = enabled.At(x, y);
      const COLORREF off = disabled.At(x, y);
      if (on == enabledFace) {
        (off == disabledFace ? clearInBoth : drawnWhereClear) += 1;
      } else if (FarFrom(on, enabledFace)) {
        ++iconPixels;
        notGrey += !IsGrey(off) || off == disabledFace;
      }
    }
  }
  EXPECT_GT(iconPixels, 12);  // the icon shows at all
  EXPECT_GT(clearInBoth, 0);
  EXPECT_EQ(drawnWhereClear, 0);
  EXPECT_EQ(notGrey, 0);
  // Enabled again, the icon in its colours as before.
  Canvas again(client.right, client.bottom);
  EnableWindow(button, TRUE);
  Render(button, again);
  int changed = 0;
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) changed += again.At(x, y) != enabled.At(x, y);
  }
  EXPECT_EQ(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, IconButtonTest,
                         ::testing::Combine(::testing::ValuesIn(kIconButtons), ::testing::ValuesIn(kLooks)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "Icon" +
                                  std::to_string(std::get<0>(info.param).icon);
                         });
