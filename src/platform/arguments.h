#pragma once
// The program's arguments as UTF-8, whatever the system passed: POSIX's
// bytes as they are; on Windows the UTF-16 command line (the narrow argv
// there is in the ANSI code page, which loses every character outside it).

#include <string>
#include <vector>

namespace tarvel::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace tarvel::platform
