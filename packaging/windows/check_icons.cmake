# The Windows window's icons (src/win32/icons) are the ones the painter
# makes today. Run as a test:
#   cmake -DTOOL=tarvel-icons -DCOMMITTED=src/win32/icons -DOUT=<scratch> -P check_icons.cmake
# After a change to the painter, bring them up to date with
#   tarvel-icons --ico src/win32/icons
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" --ico "${OUT}" RESULT_VARIABLE painted)
if(NOT painted EQUAL 0)
  message(FATAL_ERROR "tarvel-icons --ico failed")
endif()
file(GLOB made RELATIVE "${OUT}" "${OUT}/*.ico")
file(GLOB kept RELATIVE "${COMMITTED}" "${COMMITTED}/*.ico")
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "icons painted: ${made}; icons kept: ${kept}")
endif()
foreach(icon IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${icon}" "${COMMITTED}/${icon}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${icon} differs from what the painter makes: run tarvel-icons --ico ${COMMITTED}")
  endif()
endforeach()
