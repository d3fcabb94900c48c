// A second process for the single-instance tests.
//   win32_mutex_probe take NAME  exits 10 when it got NAME, 11 when another
//                                process holds it
//   win32_mutex_probe hold NAME  takes NAME, signals the event NAME-ready
//                                and waits until it is killed

#include <windows.h>

#include <string>

#include "win32/instance_mutex.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  tarvel::win32::InstanceMutex mutex;
  const bool taken = mutex.Take(argv[2]);
  if (mode == L"take") return taken ? 10 : 11;
  if (mode != L"hold" || !taken) return 3;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (std::wstring(argv[2]) + L"-ready").c_str());
  SetEvent(ready);
  Sleep(INFINITE);
  return 0;
}
