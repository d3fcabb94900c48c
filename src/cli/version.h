#pragma once
// The version of the build: the CMake project's, which CMakeLists.txt
// hands to tarvel_cli as TARVEL_VERSION.

namespace tarvel::cli {

inline constexpr const char* kVersion = TARVEL_VERSION;

}  // namespace tarvel::cli
