# The window's system libraries (USER32, GDI32, COMCTL32 and all that they
# load) cost a scheduled /A run most of its start-up, though it never opens
# a window. `varnel_delay_window_imports(TARGET)` links TARGET so that they
# are loaded at the window's first call into them instead: the import slots
# that the window library calls through are defined by a generated source
# (make-delayed-imports.sh), and the DLLs are not among TARGET's imports.
function(varnel_delay_window_imports target)
  set(pairs)
  foreach(dll user32 gdi32 comctl32)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${dll}.a
      OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND pairs "${dll}.dll=${import_library}")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_delayed_imports.cpp)
  set(script ${CMAKE_SOURCE_DIR}/cmake/windows/make-delayed-imports.sh)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND sh ${script} ${CMAKE_NM} ${generated} ${CMAKE_SYSTEM_PROCESSOR} $<TARGET_FILE:varnel_window_win32> ${pairs}
    DEPENDS ${script} varnel_window_win32
    COMMENT "Delaying the window's system imports of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated} ${CMAKE_SOURCE_DIR}/ui/win32/delayed_imports.cpp)
endfunction()
