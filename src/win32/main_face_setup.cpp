// What the template leaves to the window's start: the buttons' icons, the
// bars' colour, the list's columns and images, the system menu's items,
// the frames that draw the graphs and the slider's mouse release.

#include "win32/main_face.h"

#include <uxtheme.h>

#include <algorithm>

#include "filelist/file_row.h"
#include "win32/control_text.h"
#include "win32/wide_text.h"
#include "window/control_table.h"

namespace tarvel::win32 {
namespace {

struct ButtonIcon {
  ControlId id;
  int icon;
};

constexpr ButtonIcon kButtonIcons[] = {
    {kIdPlay, 136},    {kIdPlayStop, 137},           {kIdPlaySkip, 138},  {kIdPlayBack, 139},
    {kIdInputFolderButton, 145}, {kIdOutputFolderButton, 146}, {kIdStart, 229}, {kIdAbort, 148},
    {kIdShuffle, 175},
};

// The row images in the image list's order: resting, playing (two), being
// converted (two).
constexpr int kRowImageIcons[] = {204, 217, 222, 223, 231};

constexpr COLORREF kBarColour = RGB(0, 180, 0);
// Letters this far apart at least from the control on their right.
constexpr int kTextGap = 3;
constexpr UINT kAboutCommand = 16;
constexpr UINT kMatchPlayCommand = 32;

RECT PlacedIn(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool IsGroupBox(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"Button") == 0 && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// A font other than the one the layout was drawn for (a stand-in for
// "MS UI Gothic") may run wider: a label whose text does not fit grows up
// to a little before the next control on its right, so its whole text
// shows apart from that control.
void FitLabel(HWND dialog, HWND label) {
  const std::wstring text = ControlText(label);
  const RECT own = PlacedIn(dialog, label);
  const int needed = TextWidth(label, text);
  if (text.empty() || needed <= own.right - own.left) return;
  RECT client{};
  GetClientRect(dialog, &client);
  int room = client.right - own.left;
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr; other = GetWindow(other, GW_HWNDNEXT)) {
    if (other == label || !IsWindowVisible(other) || IsGroupBox(other)) continue;
    const RECT r = PlacedIn(dialog, other);
    if (r.left <= own.left || r.bottom <= own.top || r.top >= own.bottom) continue;
    room = std::min(room, int(r.left - own.left) - kTextGap);
  }
  const int width = std::min(room, needed);
  SetWindowPos(label, nullptr, 0, 0, std::max(width, int(own.right - own.left)), own.bottom - own.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void MainFace::SetUpControls() {
  if (const UINT dpi = GetDpiForWindow(dialog_); dpi != 0) dpi_ = dpi;
  LoadButtonIcons();
  auto program = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(128), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  auto small = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0));
  windowIcons_ = {program, small};
  SendMessageW(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(program));
  SendMessageW(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  // A themed bar keeps the theme's colour: these two are drawn plain.
  for (ControlId bar : {kIdFileProgress, kIdTotalProgress}) {
    SetWindowTheme(Control(bar), L" ", L" ");
    SendMessageW(Control(bar), PBM_SETRANGE32, 0, 100);
    SendMessageW(Control(bar), PBM_SETBARCOLOR, 0, kBarColour);
  }
  SetWindowSubclass(Control(kIdGraphBefore), GraphFrameProc, kIdGraphBefore, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(Control(kIdGraphAfter), GraphFrameProc, kIdGraphAfter, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(Control(kIdPlayPosition), SliderProc, kIdPlayPosition, reinterpret_cast<DWORD_PTR>(this));
  for (HWND c = GetWindow(dialog_, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == 0xFFFF || GetDlgCtrlID(c) == -1) FitLabel(dialog_, c);
  }
  SetUpList();
  SetUpSystemMenu();
}

void MainFace::SetUpList() {
  list_ = Control(kIdFileList);
  // And a cell too narrow for its text shows all of it as a tooltip.
  constexpr DWORD styles = LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES | LVS_EX_LABELTIP;
  ListView_SetExtendedListViewStyleEx(list_, styles, styles);
  LoadRowImages();
  for (int c = 0; c < kColumnCount; ++c) {
    std::wstring header = Widen(kColumnHeaders[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = Scaled(ColumnWidth(c));
    column.pszText = header.data();
    column.iSubItem = c;
    ListView_InsertColumn(list_, c, &column);
  }
}

void MainFace::LoadButtonIcons() {
  const int size = Scaled(16);
  std::vector<HICON> loaded;
  for (const ButtonIcon& b : kButtonIcons) {
    auto icon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(b.icon), IMAGE_ICON, size, size, 0));
    loaded.push_back(icon);
    buttonImages_.Give(Control(b.id), icon, size);
  }
  // The buttons show the new ones now.
  for (HICON icon : buttonIcons_) DestroyIcon(icon);
  buttonIcons_ = std::move(loaded);
}

void MainFace::LoadRowImages() {
  const int size = Scaled(16);
  HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 5, 5);
  for (int resource : kRowImageIcons) {
    auto icon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0));
    ImageList_AddIcon(images, icon);
    DestroyIcon(icon);
  }
  ListView_SetImageList(list_, images, LVSIL_SMALL);
  if (rowImages_ != nullptr) ImageList_Destroy(rowImages_);
  rowImages_ = images;
}

// A move to a monitor of another DPI. The dialog manager scales the
// dialog's frame, font and controls itself; the pixel sizes the face gave
// (the columns, as the user left them, and the pictures) follow here.
void MainFace::OnDpiChanged(UINT dpi) {
  if (dpi == 0 || dpi == dpi_) return;
  for (int c = 0; c < kColumnCount; ++c) {
    ListView_SetColumnWidth(list_, c, MulDiv(ListView_GetColumnWidth(list_, c), int(dpi), int(dpi_)));
  }
  dpi_ = dpi;
  LoadButtonIcons();
  LoadRowImages();
  RedrawGraphs();
}

void MainFace::SetUpSystemMenu() {
  const HMENU menu = GetSystemMenu(dialog_, FALSE);
  if (menu == nullptr) return;
  const wchar_t* about = nullptr;
  const int length = LoadStringW(instance_, 101, reinterpret_cast<LPWSTR>(&about), 0);
  if (length <= 0) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommand, std::wstring(about, std::size_t(length)).c_str());
  // Our own option beside it: inputs played at their output's level.
  AppendMenuW(menu, MF_STRING | (matchPlayChecked_ ? MF_CHECKED : MF_UNCHECKED), kMatchPlayCommand,
              L"音量を揃えて比較");
}

}  // namespace tarvel::win32
