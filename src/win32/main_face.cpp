/*
 * Carries out the window layer's calls on one Win32 dialog. Run creates the dialog; its
 * WM_INITDIALOG, handled while it is created, makes the loop, the pump and the tips and starts the
 * layer, which then calls these methods as events arrive. Ids become window handles at each call.
 * The list asks for its cells when it draws, so the row methods change just its count, selection
 * and painting. EndDialog stops the loop, and the destructor frees the window and its pictures.
 */
#include "win32/main_face.h"

#include <algorithm>

#include "filelist/file_row.h"
#include "win32/folder_chooser.h"
#include "win32/registry_settings.h"
#include "win32/control_text.h"
#include "win32/wide_text.h"

namespace tarvel::win32 {
namespace {

// The system menu's command for the match-play item; its low four bits
// are the system's, as for the About item's 16.
constexpr UINT kMatchPlayCommand = 32;

UINT IconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return MB_ICONINFORMATION;
    case MessageIcon::kWarning: return MB_ICONWARNING;
    case MessageIcon::kError: return MB_ICONERROR;
    case MessageIcon::kNone: break;
  }
  return 0;
}

// The comparison ignores case, and a class name over 31 characters is cut, so it cannot match a
// short one by mistake.
bool IsClass(HWND control, const wchar_t* name) {
  wchar_t found[32] = {};
  GetClassNameW(control, found, 32);
  return lstrcmpiW(found, name) == 0;
}

}  // namespace

MainFace::MainFace(HINSTANCE instance) : instance_(instance) {}

MainFace::~MainFace() {
  busy_.Hide();
  // The dialog goes before the pictures, as its controls may still draw them.
  if (dialog_ != nullptr) DestroyWindow(dialog_);
  if (rowImages_ != nullptr) ImageList_Destroy(rowImages_);
  for (HICON icon : buttonIcons_) DestroyIcon(icon);
  for (HICON icon : windowIcons_) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

void MainFace::Run(WindowEvents& events) {
  // Both this and the accelerators must be set before the dialog is created: WM_INITDIALOG arrives
  // inside CreateDialogParamW and uses them.
  events_ = &events;
  mediaKeys_ = LoadAcceleratorsW(instance_, MAKEINTRESOURCEW(187));
  dialog_ = CreateDialogParamW(instance_, MAKEINTRESOURCEW(102), nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  if (dialog_ == nullptr) return;
  ShowWindow(dialog_, SW_SHOWNORMAL);
  loop_->Run();
}

// ControlFace

void MainFace::SetText(ControlId id, const std::string& text) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  const std::wstring wide = Widen(text);
  if (IsClass(control, L"Edit")) {
    if (ControlText(control) == wide) return;  // the cursor stays where the user left it
    // EN_CHANGE is sent inside SetWindowTextW; the flag keeps OnCommand from reporting it to the
    // layer as the user's typing.
    settingText_ = true;
    SetWindowTextW(control, wide.c_str());
    settingText_ = false;
    return;
  }
  tips_->SetText(control, wide);
}

void MainFace::SetPathText(ControlId id, const std::filesystem::path& path) {
  if (const HWND control = Control(id)) tips_->SetText(control, path.wstring());
}

void MainFace::SetEnabled(ControlId id, bool on) {
  if (const HWND control = Control(id)) EnableWindow(control, on);
}

void MainFace::SetChecked(ControlId id, bool on) {
  if (id == kIdMatchPlayItem) {
    // Kept besides the menu's own mark, because SetUpSystemMenu reads it when it appends the item.
    matchPlayChecked_ = on;
    CheckMenuItem(GetSystemMenu(dialog_, FALSE), kMatchPlayCommand, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  if (const HWND control = Control(id)) SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainFace::SetVisible(ControlId id, bool on) {
  // SW_SHOWNA shows the control without activating it.
  if (const HWND control = Control(id)) ShowWindow(control, on ? SW_SHOWNA : SW_HIDE);
}

void MainFace::SetValue(ControlId id, int value) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  if (id == kIdPlayPosition) {
    SendMessageW(control, TBM_SETPOS, TRUE, value);
  } else {
    SendMessageW(control, PBM_SETPOS, WPARAM(value), 0);
  }
}

void MainFace::SetRange(ControlId id, int low, int high) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  if (id == kIdPlayPosition) {
    // Neither call redraws the slider; a later SetValue does, with its TRUE.
    SendMessageW(control, TBM_SETRANGEMIN, FALSE, low);
    SendMessageW(control, TBM_SETRANGEMAX, FALSE, high);
  } else {
    SendMessageW(control, PBM_SETRANGE32, WPARAM(low), LPARAM(high));
  }
}

// ListFace: the list holds no rows of its own; it asks the layer for each
// cell it shows.

void MainFace::RowsReset() {
  // Index -1 means all rows: the old selection is dropped before the count changes, so it cannot
  // carry over to new rows at the same indexes.
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(list_, -1);
  ListView_SetItemCountEx(list_, events_->Rows().RowCount(), 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void MainFace::RowChanged(int row) { ListView_RedrawItems(list_, row, row); }

std::vector<int> MainFace::SelectedRows() const {
  std::vector<int> rows;
  // The search starts after the given row, so -1 begins at the top and the result ascends: rows 2
  // and 5 give {2, 5}.
  for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

void MainFace::SelectRows(const std::vector<int>& rows) {
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
  const int count = events_->Rows().RowCount();
  for (int row : rows) {
    // The check matters for -1 above all, which the list would take as every row.
    if (row >= 0 && row < count) ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
  }
}

void MainFace::SelectPlayRow(int row) {
  if (row < 0 || row >= events_->Rows().RowCount()) return;
  // Other rows keep their selection; the focus moves here.
  ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list_, row, FALSE);
}

void MainFace::ClearPlayRow(int row) {
  if (row < 0 || row >= events_->Rows().RowCount()) return;
  ListView_SetItemState(list_, row, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

// PromptFace: boxes captioned with the program's name, over the window.

void MainFace::Message(const std::string& text, MessageIcon icon) {
  MessageBoxW(dialog_, Widen(text).c_str(), ProgramName().c_str(), MB_OK | IconStyle(icon));
}

bool MainFace::AskOkCancel(const std::string& text) {
  return MessageBoxW(dialog_, Widen(text).c_str(), ProgramName().c_str(), MB_OKCANCEL) == IDOK;
}

std::optional<std::filesystem::path> MainFace::ChooseFolder(const std::filesystem::path& initial) {
  // The namespace is needed: the plain name would find this method, not the free function.
  return win32::ChooseFolder(dialog_, initial);
}

// BusyFace

void MainFace::ShowBusy(const std::string& text) { busy_.Show(instance_, dialog_, Widen(text)); }

void MainFace::HideBusy() { busy_.Hide(); }

void MainFace::KeepPainted() { loop_->PaintPending(); }

// GraphFace

void MainFace::RedrawGraphs() {
  // No erasing: the frame's WM_PAINT draws the static, then the graph over it.
  InvalidateRect(Control(kIdGraphBefore), nullptr, FALSE);
  InvalidateRect(Control(kIdGraphAfter), nullptr, FALSE);
}

// PumpFace

void MainFace::PumpOne() { loop_->PumpPending(); }

Pump& MainFace::WorkerPump() { return *pump_; }

// TimerFace

void MainFace::StartTimer(TimerId id, int intervalMs) { SetTimer(dialog_, UINT_PTR(id), UINT(intervalMs), nullptr); }

// A WM_TIMER already in the queue is not removed, so OnTimer may still come once after this.
void MainFace::StopTimer(TimerId id) { KillTimer(dialog_, UINT_PTR(id)); }

// WindowFace

void MainFace::EndDialog() {
  busy_.Hide();
  if (loop_) loop_->Quit();
  if (pump_) pump_->Wake();
  // The window is just hidden, so dialog_ stays valid for later calls until the destructor.
  if (dialog_ != nullptr) ShowWindow(dialog_, SW_HIDE);
}

}  // namespace tarvel::win32
