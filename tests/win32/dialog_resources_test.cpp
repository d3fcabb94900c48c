// The dialogs as Windows builds them from the resources: every control of
// the layout table with its id, kind, text, place, size and visibility;
// the window's caption, size, font and frame; the About box and the busy
// popup; the About item's string, the media keys, the icons, the manifest.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/wide_text.h"
#include "window/control_table.h"

using namespace tarvel;
using tarvel::win32::Widen;

namespace {

// Builds real windows from the module's own resources and reads class, style, text and geometry
// back from them. A dialog test holds one Dialog, which creates the window when constructed and
// destroys it when the test ends. The procedure answers FALSE to every message, so the dialog
// manager's default handling alone shapes what is measured. Expected places are written in dialog
// units and converted through the same window, because the size of a unit depends on that dialog's
// font. The main dialog is held against the control table, the other two against literals;
// strings, accelerators, icons and the manifest are read straight from the module.
INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Owns one modeless dialog for the length of a test. The window may be null when creation failed,
// so the tests assert on get() before they use the other methods.
class Dialog {
 public:
  explicit Dialog(int resource) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    // The common control classes have to be registered before the dialog is created: a template
    // that names an unknown class makes CreateDialogParamW return null.
    InitCommonControlsEx(&controls);
    hwnd_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), nullptr, QuietProc, 0);
  }
  ~Dialog() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

  // Walks the direct children in sibling order, which for a freshly built dialog is the order of
  // its template; the tests rely on that when they index the result. Windows inside a control,
  // such as the edit field of a drop-down combo box, are grandchildren and are not listed.
  std::vector<HWND> Children() const {
    std::vector<HWND> out;
    for (HWND c = GetWindow(hwnd_, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
  }
  // As the dialog manager places a control: its corner and its size each
  // converted by themselves.
  RECT UnitsToPixels(int x, int y, int w, int h) const {
    RECT r{x, y, w, h};
    // The width travels in r.right and the height in r.bottom, so each is scaled and rounded as a
    // length, not as an edge. With a horizontal base unit of 6, x = 1 and w = 1 both round from
    // 1.5 to 2 and the right edge is 4; converting the edge 2 directly would give 3.
    MapDialogRect(hwnd_, &r);
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
  }
  // A child's rectangle in the dialog's client coordinates.
  RECT Placed(HWND child) const {
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates. The count of 2 has the rectangle converted as
    // its two corner points.
    MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

 private:
  HWND hwnd_ = nullptr;
};

// Text beyond 511 characters would be cut off; the zeroed buffer gives an empty string if nothing
// is read.
std::wstring Text(HWND hwnd) {
  wchar_t buffer[512] = {};
  GetWindowTextW(hwnd, buffer, 512);
  return buffer;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[64] = {};
  GetClassNameW(hwnd, buffer, 64);
  return buffer;
}

LONG Style(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }

// What a control must look like: its window class, the style bits that matter, and the value those
// bits must have. Bits outside typeMask are not compared.
struct Expected {
  const wchar_t* windowClass;
  LONG typeMask;
  LONG type;
};

Expected ExpectedFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton: return {L"Button", BS_TYPEMASK, BS_PUSHBUTTON};
    case ControlKind::kDefaultPushButton: return {L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON};
    case ControlKind::kCheckBox: return {L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX};
    case ControlKind::kGroupBox: return {L"Button", BS_TYPEMASK, BS_GROUPBOX};
    case ControlKind::kLabel:
    case ControlKind::kStatic: return {L"Static", SS_TYPEMASK, SS_LEFT};
    case ControlKind::kRightStatic: return {L"Static", SS_TYPEMASK, SS_RIGHT};
    case ControlKind::kGraphFrame: return {L"Static", SS_TYPEMASK, SS_ETCHEDFRAME};
    case ControlKind::kIcon: return {L"Static", SS_TYPEMASK, SS_ICON};
    // ES_MULTILINE is in the mask but not in the value, so a plain edit field fails if it is
    // multi-line.
    case ControlKind::kEdit: return {L"Edit", ES_RIGHT | ES_AUTOHSCROLL | ES_MULTILINE, ES_RIGHT | ES_AUTOHSCROLL};
    case ControlKind::kMultiLineEdit: return {L"Edit", ES_MULTILINE | ES_READONLY, ES_MULTILINE | ES_READONLY};
    case ControlKind::kProgressBar: return {PROGRESS_CLASSW, PBS_SMOOTH, PBS_SMOOTH};
    // The combo box style is a number in the two lowest bits, not separate flags: a drop-down list
    // (3) also contains the bit of CBS_DROPDOWN (2), so both bits are compared.
    case ControlKind::kComboBox: return {L"ComboBox", 0x3, CBS_DROPDOWN};
    case ControlKind::kListView: return {WC_LISTVIEWW, LVS_TYPEMASK, LVS_REPORT};
    case ControlKind::kTrackBar: return {TRACKBAR_CLASSW, TBS_BOTH | TBS_NOTICKS, TBS_BOTH | TBS_NOTICKS};
  }
  // No window has an empty class name, so a kind without a case above fails the class check.
  return {L"", 0, 0};
}

std::wstring Resource(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the read-only resource text and
  // returns its length. That text need not end in a null, so the string is built from pointer and
  // length; a missing id gives an empty string.
  const int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, std::size_t(n)) : std::wstring();
}

}  // namespace

TEST(MainDialogResource, EveryControlOfTheTableInItsOrderKindTextPlaceAndSize) {
  Dialog dlg(102);
  ASSERT_NE(dlg.get(), nullptr);
  const std::vector<HWND> children = dlg.Children();
  const auto table = MainControls();
  // Fatal on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(children.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlSpec& spec = table[i];
    const HWND c = children[i];
    SCOPED_TRACE(::testing::Message() << "control " << i << " id " << spec.id << " \"" << spec.text << '"');
    const int id = GetDlgCtrlID(c);
    // A template can hold the id -1 as the 16-bit value 0xFFFF, which then reads back as 65535;
    // both forms are accepted.
    EXPECT_TRUE(id == spec.id || (spec.id == -1 && id == 0xFFFF)) << id;
    const Expected want = ExpectedFor(spec.kind);
    EXPECT_EQ(ClassOf(c), want.windowClass);
    EXPECT_EQ(Style(c) & want.typeMask, want.type);
    if (spec.kind != ControlKind::kIcon) {
      EXPECT_EQ(Text(c), Widen(spec.text));
    }
    // Reads the control's own style bit, since IsWindowVisible would also depend on whether the
    // dialog is shown.
    EXPECT_EQ((Style(c) & WS_VISIBLE) == 0, spec.hidden);

    const RECT want_rect = dlg.UnitsToPixels(spec.x, spec.y, spec.w, spec.h);
    const RECT got = dlg.Placed(c);
    EXPECT_EQ(got.left, want_rect.left);
    EXPECT_EQ(got.top, want_rect.top);
    // An icon static takes the icon's size, a drop-down list its closed height.
    if (spec.kind != ControlKind::kIcon) {
      EXPECT_EQ(got.right, want_rect.right);
    }
    if (spec.kind != ControlKind::kIcon && spec.kind != ControlKind::kComboBox) {
      EXPECT_EQ(got.bottom, want_rect.bottom);
    }
    // Shown data is never read as a mnemonic: "&" in a file name stays.
    if (want.windowClass == std::wstring(L"Static") && spec.kind != ControlKind::kGraphFrame &&
        spec.kind != ControlKind::kIcon) {
      EXPECT_TRUE(Style(c) & SS_NOPREFIX);
    }
  }
}

TEST(MainDialogResource, CaptionSizeFontAndFrame) {
  Dialog dlg(102);
  ASSERT_NE(dlg.get(), nullptr);
  EXPECT_EQ(Text(dlg.get()), L" TarVel  ");
  RECT client{};
  GetClientRect(dlg.get(), &client);
  // A dialog template gives the size of the client area, without caption and frame, so this is
  // compared with the client rectangle, whose origin is 0, 0.
  const RECT want = dlg.UnitsToPixels(0, 0, kDialogWidthUnits, kDialogHeightUnits);
  EXPECT_EQ(client.right, want.right);
  EXPECT_EQ(client.bottom, want.bottom);

  const LONG style = Style(dlg.get());
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  LOGFONTW font{};
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dlg.get(), WM_GETFONT, 0, 0)), sizeof font, &font));
  EXPECT_STREQ(font.lfFaceName, L"MS UI Gothic");
  HDC dc = GetDC(dlg.get());
  // A negative lfHeight is the character height without internal leading, derived from the point
  // size: 9 points at 96 DPI are 9 * 96 / 72 = 12 pixels, stored as -12.
  EXPECT_EQ(-font.lfHeight, MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72));
  ReleaseDC(dlg.get(), dc);
}

TEST(AboutBoxResource, CaptionSizeIconTextAndButton) {
  Dialog dlg(100);
  ASSERT_NE(dlg.get(), nullptr);
  EXPECT_EQ(Text(dlg.get()), L"バージョン情報 Tarvel");
  RECT client{};
  GetClientRect(dlg.get(), &client);
  const RECT size = dlg.UnitsToPixels(0, 0, 235, 55);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  const std::vector<HWND> c = dlg.Children();
  // Fatal unless there are exactly three children, as they are then taken by position: icon, text,
  // button.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(Style(c[0]) & SS_TYPEMASK, SS_ICON);
  // Only the left edge is compared, so the size passed is 0.
  EXPECT_EQ(dlg.Placed(c[0]).left, dlg.UnitsToPixels(11, 17, 0, 0).left);
  EXPECT_EQ(Text(c[1]), L"Tarvel Version 1.0");
  const RECT text = dlg.UnitsToPixels(40, 10, 119, 8);
  EXPECT_EQ(dlg.Placed(c[1]).left, text.left);
  EXPECT_EQ(dlg.Placed(c[1]).right, text.right);
  EXPECT_EQ(GetDlgCtrlID(c[2]), IDOK);
  EXPECT_EQ(Text(c[2]), L"OK");
  EXPECT_EQ(Style(c[2]) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  const RECT ok = dlg.UnitsToPixels(178, 7, 50, 16);
  EXPECT_EQ(dlg.Placed(c[2]).left, ok.left);
  EXPECT_EQ(dlg.Placed(c[2]).bottom, ok.bottom);
}

TEST(BusyPopupResource, CaptionSizeCentredTextAndHiddenButton) {
  Dialog dlg(230);
  ASSERT_NE(dlg.get(), nullptr);
  EXPECT_EQ(Text(dlg.get()), L"TarVel");
  RECT client{};
  GetClientRect(dlg.get(), &client);
  const RECT size = dlg.UnitsToPixels(0, 0, 90, 16);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  EXPECT_FALSE(Style(dlg.get()) & WS_SYSMENU);  // no close box
  // Found by id, so this test does not depend on the order of the controls.
  const HWND text = GetDlgItem(dlg.get(), 1045);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Style(text) & SS_TYPEMASK, SS_CENTER);
  EXPECT_EQ(dlg.Placed(text).left, dlg.UnitsToPixels(14, 3, 61, 8).left);
  const HWND ok = GetDlgItem(dlg.get(), IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(Style(ok) & WS_VISIBLE);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dlg.get(), WM_GETFONT, 0, 0)), sizeof font, &font);
  // GetObjectW returns the face name the font was created with, so the logical name is expected
  // here and not the font it is mapped to.
  EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");
}

TEST(WindowResources, AboutItemTextMediaKeysAndIcons) {
  EXPECT_EQ(Resource(101), L"バージョン情報 Tarvel(&A)...");

  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(187));
  ASSERT_NE(table, nullptr);
  ACCEL keys[8] = {};
  // Room for 8 entries lets a longer table show up as a wrong count instead of being cut to 3.
  ASSERT_EQ(CopyAcceleratorTableW(table, keys, 8), 3);
  const ACCEL want[] = {{FVIRTKEY, 0xB0, 1025}, {FVIRTKEY, 0xB2, 1023}, {FVIRTKEY, 0xB1, 1026}};
  for (int i = 0; i < 3; ++i) {
    // Comparing all the remaining flags also rules out a Ctrl, Shift or Alt modifier.
    EXPECT_EQ(keys[i].fVirt & ~0x80, want[i].fVirt) << i;  // 0x80 marks the table's last entry
    EXPECT_EQ(keys[i].key, want[i].key) << i;
    EXPECT_EQ(keys[i].cmd, want[i].cmd) << i;
  }

  for (int icon : {128, 136, 137, 138, 139, 145, 146, 148, 175, 182, 204, 217, 222, 223, 229, 231}) {
    for (int size : {16, 32}) {
      // LoadImageW scales the nearest image when the exact size is absent, so this proves that the
      // icon loads at each size, not that it holds an image of that size.
      HANDLE h = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon), IMAGE_ICON, size, size, 0);
      EXPECT_NE(h, nullptr) << icon << " at " << size;
      // Loaded without LR_SHARED, the icon belongs to the caller.
      if (h != nullptr) DestroyIcon(static_cast<HICON>(h));
    }
  }
}

TEST(WindowResources, ManifestAsksForCommonControls6PerMonitorDpiAndLongPaths) {
  HRSRC found = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(GetModuleHandleW(nullptr), found)));
  // Resource data has no terminating null, so the length comes from SizeofResource.
  const std::string manifest(bytes, SizeofResource(GetModuleHandleW(nullptr), found));
  // These are plain text searches, so attribute order, quotes and spacing in the manifest matter
  // as well as the values.
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);

  // The loader took the manifest: the version 6 library from the side-by-side
  // store serves the list view. (Wine's DllGetVersion answers 5.81 for both.)
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
  std::wstring lower(path);
  // The case of the loaded path can vary, so it is lowered in place to match the lower-case folder
  // name below.
  CharLowerW(lower.data());
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << win32::Narrow(path);
}
