// The dialog's messages, each routed to the layer's event for it.

#include "filelist/file_row.h"
#include "filelist/row_cells.h"
#include "level/conversion_context.h"
#include "texts/face_texts.h"
#include "win32/graph_painter.h"
#include "win32/main_face.h"
#include "win32/control_text.h"
#include "win32/wide_text.h"

namespace tarvel::win32 {
namespace {

// Both ids are multiples of 16, so the mask 0xFFF0 in OnSysCommand leaves them whole while 35
// becomes 32. They must equal the ids SetUpSystemMenu appends.
constexpr UINT kAboutCommand = 16;
constexpr UINT kMatchPlayCommand = 32;

// A command from the accelerators has code 1.
constexpr int kFromAccelerator = 1;

// The accelerators carry the play buttons' own ids; OnCommand tells a key from a click by the code
// and the missing control.
std::optional<MediaKey> MediaKeyOfCommand(int id) {
  if (id == kIdPlaySkip) return MediaKey::kNext;
  if (id == kIdPlayStop) return MediaKey::kStop;
  if (id == kIdPlayBack) return MediaKey::kPrevious;
  return std::nullopt;
}

std::optional<MediaKey> MediaKeyOfAppCommand(int command) {
  if (command == APPCOMMAND_MEDIA_NEXTTRACK) return MediaKey::kNext;
  if (command == APPCOMMAND_MEDIA_STOP) return MediaKey::kStop;
  if (command == APPCOMMAND_MEDIA_PREVIOUSTRACK) return MediaKey::kPrevious;
  return std::nullopt;
}

}  // namespace

// Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer in DWLP_USER and are
// left to the dialog manager.
INT_PTR CALLBACK MainFace::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<MainFace*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    // CreateDialogParamW has not returned yet, so Run has not set dialog_; the set-up and the
    // layer's first calls find their controls through it.
    self->dialog_ = dialog;
    self->loop_ = std::make_unique<MessageLoop>(dialog, self->mediaKeys_, kIdStart);
    self->pump_ = std::make_unique<WindowPump>(*self->loop_);
    self->tips_ = std::make_unique<StaticTips>(dialog);
    self->SetUpControls();
    self->events_->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<MainFace*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR MainFace::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SYSCOMMAND: return OnSysCommand(wParam);
    case WM_APPCOMMAND:
      if (const auto key = MediaKeyOfAppCommand(GET_APPCOMMAND_LPARAM(lParam))) {
        events_->OnMediaKey(*key);
        // A dialog procedure returns just whether it handled the message; the message's own result
        // goes through DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(lParam);
      if (header.hwndFrom != list_) return FALSE;
      SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, OnListNotify(header));
      return TRUE;
    }
    case WM_HSCROLL:
      OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return TRUE;
    case WM_TIMER:
      events_->OnTimer(static_cast<TimerId>(wParam));
      return TRUE;
    case WM_CLOSE:
      // TRUE keeps the dialog manager from turning the close into an IDCANCEL command, which would
      // arrive as a click on Abort. The layer ends the window through EndDialog.
      events_->OnCloseRequested();
      return TRUE;
    case kEndOfPlayMessage:
      // Posted by the sound output, so the layer hears of the end on the dialog's thread.
      events_->OnEndOfPlay();
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam));
      return FALSE;  // the dialog manager's part follows
    default: return FALSE;
  }
}

bool MainFace::OnCommand(int id, int code, HWND control) {
  if (code == kFromAccelerator && control == nullptr) {
    if (const auto key = MediaKeyOfCommand(id)) events_->OnMediaKey(*key);
    return true;
  }
  if (id == kIdTargetEdit || id == kIdLimitEdit) {
    // Changes made by SetText are skipped, or the layer would get its own text back as input.
    if (code == EN_CHANGE && !settingText_) {
      events_->OnEditChanged(static_cast<ControlId>(id), Narrow(ControlText(control)));
    }
    return true;
  }
  if (code != BN_CLICKED) return false;
  // Escape comes as IDCANCEL, the Abort button's own id. Enter comes from
  // the loop as a click on 1001; the OK command does nothing.
  if (id == IDOK) return true;
  events_->OnClicked(static_cast<ControlId>(id));
  return true;
}

// False leaves the system's own commands, such as moving or minimising, to the dialog manager.
bool MainFace::OnSysCommand(WPARAM command) {
  if ((command & 0xFFF0) == kAboutCommand) {
    ShowAbout();
    return true;
  }
  if ((command & 0xFFF0) == kMatchPlayCommand) {
    events_->OnClicked(kIdMatchPlayItem);
    return true;
  }
  return false;
}

LRESULT MainFace::OnListNotify(NMHDR& header) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
      const FileList& rows = events_->Rows();
      // The row count is checked at each question, so an index the list still holds from before a
      // change cannot read past the rows.
      if (item.iItem < 0 || item.iItem >= rows.RowCount() || item.iSubItem < 0 || item.iSubItem >= kColumnCount) {
        return 0;
      }
      const FileRow& row = rows.rows[std::size_t(item.iItem)];
      if (item.mask & LVIF_TEXT) {
        // The figures and the result as the window words them.
        cellText_ = Widen(CellText(row, item.iSubItem, &WindowText));
        // The list reads this pointer after the handler returns, so the text lives in a member,
        // valid until the next question replaces it.
        item.pszText = cellText_.data();
      }
      if (item.mask & LVIF_IMAGE) {
        // Three columns have pictures, and -1 means none. Pictures beyond the first column show
        // because SetUpList sets LVS_EX_SUBITEMIMAGES.
        item.iImage = item.iSubItem == kColName        ? row.nameImage
                      : item.iSubItem == kColInputTime  ? row.inputImage
                      : item.iSubItem == kColOutputTime ? row.outputImage
                                                        : -1;
      }
      return 0;
    }
    case LVN_COLUMNCLICK: events_->OnHeaderClicked(reinterpret_cast<NMLISTVIEW&>(header).iSubItem); return 0;
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN&>(header).wVKey == VK_DELETE) events_->OnDeleteKey();
      return 0;
    case NM_DBLCLK: events_->OnRowDoubleClicked(); return 0;
    default: return 0;
  }
}

void MainFace::OnScroll(HWND control, int code) {
  // TB_ENDTRACK follows the moves and would report the same position again.
  if (control != Control(kIdPlayPosition) || code == TB_ENDTRACK) return;
  // The control is asked for the position, as the message carries it for thumb codes alone, and in
  // 16 bits.
  events_->OnSliderMoved(int(SendMessageW(control, TBM_GETPOS, 0, 0)));
}

void MainFace::PaintGraph(HWND frame) {
  RECT client{};
  GetClientRect(frame, &client);
  const ConversionResult& result = events_->Graphs();
  GraphData data;
  const bool before = frame == Control(kIdGraphBefore);
  data.colour = before ? kBeforeColour : kAfterColour;
  // Without a valid result both pointers stay null, which PaintGraph takes as nothing converted
  // yet.
  if (result.graphValid) {
    data.maxima = before ? &result.display.beforeMax : &result.display.afterMax;
    data.minima = before ? &result.display.beforeMin : &result.display.afterMin;
  }
  HDC dc = GetDC(frame);
  // Drawn in pixels of 96 DPI, which the context scales to the window's.
  SetMapMode(dc, MM_ANISOTROPIC);
  // At 144 DPI a client area 300 pixels wide is passed as 300 * 96 / 144 = 200 units, and the
  // context draws each unit 1.5 pixels wide. The extents take effect just because the mapping mode
  // was set first.
  SetWindowExtEx(dc, USER_DEFAULT_SCREEN_DPI, USER_DEFAULT_SCREEN_DPI, nullptr);
  SetViewportExtEx(dc, int(dpi_), int(dpi_), nullptr);
  win32::PaintGraph(dc, MulDiv(client.right, USER_DEFAULT_SCREEN_DPI, int(dpi_)),
                    MulDiv(client.bottom, USER_DEFAULT_SCREEN_DPI, int(dpi_)), data);
  ReleaseDC(frame, dc);
}

// The etched edge first, as the static draws it, then the graph inside.
LRESULT CALLBACK MainFace::GraphFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
  if (message == WM_PAINT) {
    // The static's own paint validates the area, which stops WM_PAINT from repeating; PaintGraph
    // then draws through GetDC.
    const LRESULT done = DefSubclassProc(frame, message, wParam, lParam);
    reinterpret_cast<MainFace*>(self)->PaintGraph(frame);
    return done;
  }
  return DefSubclassProc(frame, message, wParam, lParam);
}

// The end of a mouse gesture on the slider: the player seeks there.
LRESULT CALLBACK MainFace::SliderProc(HWND slider, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) {
  // The slider handles the release first, so the scroll messages it sends reach OnScroll before
  // the layer is told to seek.
  const LRESULT done = DefSubclassProc(slider, message, wParam, lParam);
  if (message == WM_LBUTTONUP) reinterpret_cast<MainFace*>(self)->events_->OnSliderReleased();
  return done;
}

// The box runs its own message loop, so timers and posted messages still reach OnMessage while it
// is open.
void MainFace::ShowAbout() {
  DialogBoxParamW(
      instance_, MAKEINTRESOURCEW(100), dialog_,
      [](HWND about, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) return TRUE;
        // Enter and Escape arrive as IDOK and IDCANCEL. The global EndDialog is named with ::, as
        // the plain name would find MainFace's method.
        if ((message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) || message == WM_CLOSE) {
          ::EndDialog(about, 0);
          return TRUE;
        }
        return FALSE;
      },
      0);
}

}  // namespace tarvel::win32
