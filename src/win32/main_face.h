#pragma once
// The main window on Windows: the dialog of resource 102 as the window
// layer's face. It maps each call of the layer to a control of the dialog,
// and each message of the dialog to an event of the layer; it decides
// nothing. Texts are UTF-8 on the layer's side, UTF-16 on the system's.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "win32/busy_popup.h"
#include "win32/button_images.h"
#include "win32/message_loop.h"
#include "win32/static_tips.h"
#include "window/face.h"

namespace tarvel::win32 {

// The sound output's end of a play, posted to the dialog from its thread.
inline constexpr UINT kEndOfPlayMessage = WM_APP + 1;

class MainFace final : public WindowFace {
 public:
  explicit MainFace(HINSTANCE instance);
  ~MainFace() override;
  MainFace(const MainFace&) = delete;
  MainFace& operator=(const MainFace&) = delete;

  // Builds the dialog, hands `events` its start-up, shows the window and
  // runs its messages until the layer ends the dialog.
  void Run(WindowEvents& events);
  // The dialog, once Run has built it; for posting the end of a play.
  HWND Dialog() const { return dialog_; }

  // ControlFace
  void SetText(ControlId id, const std::string& text) override;
  void SetPathText(ControlId id, const std::filesystem::path& path) override;
  void SetEnabled(ControlId id, bool on) override;
  void SetChecked(ControlId id, bool on) override;
  void SetVisible(ControlId id, bool on) override;
  void SetValue(ControlId id, int value) override;
  void SetRange(ControlId id, int low, int high) override;
  // ListFace
  void RowsReset() override;
  void RowChanged(int row) override;
  std::vector<int> SelectedRows() const override;
  void SelectRows(const std::vector<int>& rows) override;
  void SelectPlayRow(int row) override;
  void ClearPlayRow(int row) override;
  // PromptFace
  void Message(const std::string& text, MessageIcon icon) override;
  bool AskOkCancel(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseFolder(const std::filesystem::path& initial) override;
  // BusyFace
  void ShowBusy(const std::string& text) override;
  void HideBusy() override;
  void KeepPainted() override;
  // GraphFace
  void RedrawGraphs() override;
  // PumpFace
  void PumpOne() override;
  Pump& WorkerPump() override;
  // TimerFace
  void StartTimer(TimerId id, int intervalMs) override;
  void StopTimer(TimerId id) override;
  // WindowFace
  void EndDialog() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GraphFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
  static LRESULT CALLBACK SliderProc(HWND slider, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);

  // Setting up the controls the template leaves bare (main_face_setup.cpp).
  void SetUpControls();
  void SetUpList();
  void SetUpSystemMenu();
  // The pictures in pixels of the window's DPI, again when it changes.
  void LoadButtonIcons();
  void LoadRowImages();
  void OnDpiChanged(UINT dpi);
  // `pixels` at 96 DPI, in the window's pixels.
  int Scaled(int pixels) const { return MulDiv(pixels, int(dpi_), USER_DEFAULT_SCREEN_DPI); }
  // Routing (main_face_events.cpp).
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnCommand(int id, int code, HWND control);
  bool OnSysCommand(WPARAM command);
  LRESULT OnListNotify(NMHDR& header);
  void OnScroll(HWND control, int code);
  void PaintGraph(HWND frame);
  void ShowAbout();

  HWND Control(ControlId id) const { return GetDlgItem(dialog_, int(id)); }

  HINSTANCE instance_;
  WindowEvents* events_ = nullptr;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  HACCEL mediaKeys_ = nullptr;
  HIMAGELIST rowImages_ = nullptr;
  std::vector<HICON> buttonIcons_;
  std::array<HICON, 2> windowIcons_{};
  ButtonImages buttonImages_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<WindowPump> pump_;
  std::unique_ptr<StaticTips> tips_;
  BusyPopup busy_;
  bool settingText_ = false;  // an edit's change that the layer made itself
  bool matchPlayChecked_ = false;
  std::wstring cellText_;     // what the list's last question was answered with
};

}  // namespace tarvel::win32
