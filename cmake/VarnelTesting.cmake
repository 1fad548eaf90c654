# Windows test programs run under Wine (the toolchain's emulator). One
# wineserver, started first and stopped last, serves every test of a run: the
# first start also makes the build folder's Wine prefix, and without a
# running server each test would wait seconds at its end for Wine's service
# processes to let go of ctest's pipe.
set(VARNEL_WINE_TESTS OFF)
if(VARNEL_TESTS AND CMAKE_CROSSCOMPILING AND WIN32)
  set(VARNEL_WINE_TESTS ON)
  # wine_desktop_keeper (tests/support/win32/) holds the session's desktop
  # on the window tests' display.
  add_test(NAME wine_server_start
           COMMAND ${VARNEL_WINE_RUN} --server start ${VARNEL_WINE_PREFIX} $<TARGET_FILE:wine_desktop_keeper>)
  add_test(NAME wine_server_stop COMMAND ${VARNEL_WINE_RUN} --server stop ${VARNEL_WINE_PREFIX})
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
  # The display the session's windows open on, there before the server and
  # gone after it (wine-display.sh says why).
  set(VARNEL_WINE_DISPLAY_SCRIPT "${CMAKE_SOURCE_DIR}/cmake/toolchains/wine-display.sh")
  add_test(NAME wine_display_start COMMAND sh ${VARNEL_WINE_DISPLAY_SCRIPT} start ${VARNEL_WINE_PREFIX})
  add_test(NAME wine_display_stop COMMAND sh ${VARNEL_WINE_DISPLAY_SCRIPT} stop ${VARNEL_WINE_PREFIX})
  set_tests_properties(wine_display_start PROPERTIES FIXTURES_SETUP wine_display)
  set_tests_properties(wine_display_stop PROPERTIES FIXTURES_CLEANUP wine_display)
  set_tests_properties(wine_server_start wine_server_stop PROPERTIES FIXTURES_REQUIRED wine_display)
endif()

# Where a test program finds the build and source folders: under Wine a
# Linux path is named through drive Z:, which stands for the root.
if(VARNEL_WINE_TESTS)
  set(VARNEL_TEST_BINARY_DIR "Z:${CMAKE_BINARY_DIR}")
  set(VARNEL_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
else()
  set(VARNEL_TEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
  set(VARNEL_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
endif()

# varnel_add_gtest(NAME SOURCES... LIBS libs... [ENV vars...] [ARGS args...])
# A GoogleTest executable registered with ctest; each test starts in its own
# temporary directory chosen by the fixture, never in the source tree.
function(varnel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnel_test_support GTest::gtest GTest::gtest_main GTest::gmock varnel_options)
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "VARNEL_BINARY_DIR=${VARNEL_TEST_BINARY_DIR};VARNEL_SOURCE_DIR=${VARNEL_TEST_SOURCE_DIR};${ARG_ENV}")
  if(VARNEL_WINE_TESTS)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# varnel_add_fuzzer(NAME SOURCE LIBS libs... CORPUS dir [SECONDS n])
# A libFuzzer target, run by ctest for a bounded time over its corpus in the
# source tree (new inputs go to a scratch folder, so the tree stays clean).
set(VARNEL_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs under ctest")
function(varnel_add_fuzzer name)
  if(NOT VARNEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS;SECONDS" "LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${VARNEL_FUZZ_SECONDS})
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnel_options)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(scratch "${CMAKE_BINARY_DIR}/fuzz-scratch/${name}")
  file(MAKE_DIRECTORY "${scratch}")
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${ARG_SECONDS} -max_len=65536 -rss_limit_mb=4096
                   -artifact_prefix=${scratch}/ "${scratch}" "${ARG_CORPUS}")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
