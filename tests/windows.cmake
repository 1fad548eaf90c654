# End-to-end tests of varnel.exe under Wine, started the Windows way, with
# files held by a second Windows process (the holder).
varnel_add_gtest(windows_e2e_test
  SOURCES windows_e2e_test.cpp
  LIBS varnel_test_support)
add_dependencies(windows_e2e_test varnel holder)

# Builds the zips and the installer in a scratch folder of its own (two
# release builds) and installs, runs and uninstalls them under Wine; once,
# in the 32-bit test build, as it builds both programs.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  return()
endif()
add_test(NAME windows_package_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_package_test.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/package-test ${VARNEL_WINE_RUN} ${VARNEL_WINE_PREFIX})
set_tests_properties(windows_package_test PROPERTIES LABELS package TIMEOUT 1800 FIXTURES_REQUIRED wine)
