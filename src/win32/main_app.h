#pragma once
// Start-up on Windows: the single instance "TARVEL", the common controls,
// the settings' registry key, then the main dialog run modally. When it
// ends the program ends.

#include <windows.h>

namespace tarvel::win32 {

class MainApp {
 public:
  explicit MainApp(HINSTANCE instance) : instance_(instance) {}
  // The process exit code: 0, also when a second instance ends after its
  // message.
  int InitInstance();

 private:
  HINSTANCE instance_;
};

}  // namespace tarvel::win32
