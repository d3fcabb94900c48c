# The libraries of the Windows build, from the folder scripts/windows.sh
# fills (TARVEL_DEPS_DIR): libebur128 and GoogleTest built with MinGW, and
# the header-only libraries as Debian ships them (fmt used header-only).
set(TARVEL_DEPS_DIR "" CACHE PATH "Libraries built for Windows (scripts/windows.sh)")
if(NOT EXISTS "${TARVEL_DEPS_DIR}/include/fmt/format.h")
  message(FATAL_ERROR "TARVEL_DEPS_DIR (${TARVEL_DEPS_DIR}) holds no libraries: build with scripts/windows.sh")
endif()

function(tarvel_header_library target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TARVEL_DEPS_DIR}/include" ${ARGN})
endfunction()
tarvel_header_library(fmt::fmt INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
tarvel_header_library(nlohmann_json::nlohmann_json)
tarvel_header_library(CLI11::CLI11)

add_library(PkgConfig::EBUR128 STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::EBUR128 PROPERTIES
  IMPORTED_LOCATION "${TARVEL_DEPS_DIR}/lib/libebur128.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TARVEL_DEPS_DIR}/include")
