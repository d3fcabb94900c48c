# Per-target compile flags. Results must be bit-identical across builds, so
# floating-point contraction is off and nothing like -ffast-math or
# -march=native is ever added.
function(tarvel_target_flags target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -ffp-contract=off
    $<$<CONFIG:Release>:-O2>)
  if(TARVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TARVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A core library of one subsystem: sources, then the libraries it needs.
function(tarvel_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)
  tarvel_target_flags(${name})
endfunction()

# The system's side of a class or service: NAME_posix.cpp or NAME_win32.cpp.
function(tarvel_system_sources out)
  set(sources)
  foreach(name ${ARGN})
    if(WIN32)
      list(APPEND sources ${name}_win32.cpp)
    else()
      list(APPEND sources ${name}_posix.cpp)
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
