#pragma once
// One running window per user session: the named mutex "TARVEL", created
// owned and held until the window's close handler releases it (or the
// process ends, when Windows releases it).

#include <windows.h>

namespace tarvel::win32 {

inline constexpr wchar_t kSecondInstanceText[] = L"このソフトは既に起動されています";

class InstanceMutex {
 public:
  InstanceMutex() = default;
  ~InstanceMutex() { Release(); }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  // False when another process holds the name already. Any other failure
  // to create it lets the program run without the guard.
  bool Take(const wchar_t* name = L"TARVEL");
  void Release();

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace tarvel::win32
