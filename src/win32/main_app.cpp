#include "win32/main_app.h"

#include <commctrl.h>

#include "win32/instance_mutex.h"
#include "win32/registry_settings.h"

namespace tarvel::win32 {
namespace {

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      return LOWORD(wParam) == IDOK;  // the OK command never closes the window
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int MainApp::InitInstance() {
  InstanceMutex instance;
  if (!instance.Take()) {
    MessageBoxW(nullptr, kSecondInstanceText, ProgramName().c_str(), MB_OK | MB_ICONERROR);
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(102), nullptr, MainDialogProc, 0);
  instance.Release();
  return 0;
}

}  // namespace tarvel::win32
