/*
 * Copies argv into strings byte for byte, with no encoding check.
 */
#include "platform/arguments.h"

namespace tarvel::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace tarvel::platform
