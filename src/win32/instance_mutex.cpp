/*
 * Creates a named mutex already owned, and reads the last error at once, since CreateMutexW
 * returns a handle for an existing name too.
 */
#include "win32/instance_mutex.h"

namespace tarvel::win32 {

bool InstanceMutex::Take(const wchar_t* name) {
  Release();
  handle_ = CreateMutexW(nullptr, TRUE, name);
  if (handle_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

void InstanceMutex::Release() {
  if (handle_ == nullptr) return;
  ReleaseMutex(handle_);
  CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace tarvel::win32
