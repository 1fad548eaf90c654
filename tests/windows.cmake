# End-to-end tests of varnel.exe under Wine, started the Windows way, with
# files held by a second Windows process (the holder).
varnel_add_gtest(windows_e2e_test
  SOURCES windows_e2e_test.cpp settings_start_e2e_test.cpp dated_family_e2e_test.cpp help_request_e2e_test.cpp
  LIBS varnel_test_support varnel_platform)
add_dependencies(windows_e2e_test varnel holder)

# The real program's window, started as a process, beside its Linux twin
# x11_window_test: it also takes the screenshot
# (screenshots/main-window-windows.png in the build folder). One window at
# a time on the display (ui/win32/ says why).
varnel_add_gtest(win32_program_test
  SOURCES win32_program_test.cpp
  LIBS windowscodecs ole32 uuid
  ENV "VARNEL_WINE_DISPLAY=1"
  LABELS window)
add_dependencies(win32_program_test varnel)
set_tests_properties(win32_program_test PROPERTIES RESOURCE_LOCK wine_display)

varnel_add_gtest(settings_file_e2e_test
  SOURCES settings_file_e2e_test.cpp
  LIBS varnel_test_support)
add_dependencies(settings_file_e2e_test varnel)

varnel_add_gtest(code_page_e2e_test
  SOURCES code_page_e2e_test.cpp
  LIBS varnel_test_support varnel_profile)
add_dependencies(code_page_e2e_test varnel)

# The program's subsystem, and its output through a pipe, into a file and
# onto the console of a starter that handed over no handles.
add_test(NAME windows_subsystem_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_subsystem_test.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:varnel>
          $<TARGET_FILE:bare_starter> ${VARNEL_WINE_RUN} ${VARNEL_WINE_PREFIX} ${PROJECT_VERSION})
set_tests_properties(windows_subsystem_test PROPERTIES FIXTURES_REQUIRED wine)
add_dependencies(windows_e2e_test bare_starter)

# The tests below run once, in the 32-bit test build: each needs a Wine
# prefix of its own or builds both programs.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  return()
endif()

# A read-only settings file under Wine as an unprivileged user with a prefix
# of its own (as root Wine ignores the attribute).
add_test(NAME windows_read_only_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_read_only_test.sh $<TARGET_FILE:varnel> ${VARNEL_WINE_RUN})
set_tests_properties(windows_read_only_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# Builds the zips and the installer in a scratch folder of its own (two
# release builds) and installs, runs and uninstalls them under Wine.
add_test(NAME windows_package_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_package_test.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/package-test ${VARNEL_WINE_RUN} ${VARNEL_WINE_PREFIX})
set_tests_properties(windows_package_test PROPERTIES LABELS package TIMEOUT 1800 FIXTURES_REQUIRED wine)
