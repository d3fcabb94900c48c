/*
 * Splits the process's UTF-16 command line into arguments and turns each into UTF-8; argc and argv
 * serve only when that split fails, and then pass through unconverted.
 */
#include "platform/win32_util.h"  // windows.h before shellapi.h

#include <shellapi.h>

#include <cwchar>

#include "platform/arguments.h"

namespace tarvel::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace tarvel::platform
