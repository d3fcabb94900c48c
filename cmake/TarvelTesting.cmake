# tarvel_add_test(name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable registered with CTest under the given labels.
# Label "slow" marks tests a developer may skip (ctest -LE slow).
function(tarvel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvel_test_support GTest::gtest GTest::gtest_main)
  tarvel_target_flags(${name})
  if(CMAKE_CROSSCOMPILING)
    # Under the emulator (Wine) each start costs about a second: one test
    # per program, judged by GoogleTest's own summary (Wine's exit status
    # is 0 also for a program that could not load).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 1800
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name}
      PROPERTIES LABELS "${ARG_LABELS}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
