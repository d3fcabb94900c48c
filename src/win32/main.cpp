// tarvel.exe: the window on Windows.

#include <windows.h>

#include "win32/main_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return tarvel::win32::MainApp(instance).InitInstance(); }
