# One interface target carries our warning and sanitizer flags and the
# Windows headers' settings; every target of ours links it, so they are
# stated once.
add_library(varnel_options INTERFACE)
target_compile_options(varnel_options INTERFACE -Wall -Wextra -Wpedantic)
if(WIN32)
  # The Windows headers without their seldom used parts and without the min
  # and max macros, declaring what Windows Vista and later offer (marking a
  # file for deletion on its own handle is the newest call we make).
  target_compile_definitions(varnel_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0600)
endif()
if(VARNEL_WERROR)
  target_compile_options(varnel_options INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12's optimizer reports an overlap inside std::string's own copying
    # that cannot happen (GCC bug 105329); it stays a warning.
    target_compile_options(varnel_options INTERFACE -Wno-error=restrict)
  endif()
endif()
if(VARNEL_SANITIZE)
  set(VARNEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  if(VARNEL_FUZZ)
    # Coverage instrumentation in the libraries too, so the fuzzers are guided
    # by the code they exercise, not only by their own entry point.
    list(APPEND VARNEL_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
  endif()
  target_compile_options(varnel_options INTERFACE ${VARNEL_SANITIZER_FLAGS})
  target_link_options(varnel_options INTERFACE -fsanitize=address,undefined)
endif()
