# Fails when the program names any Qt or X library among the libraries it
# needs: those belong to the window module alone.
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED[^\n]*" needed "${dynamic}")
message(STATUS "${needed}")
if(needed MATCHES "Qt|xcb|X11")
  message(FATAL_ERROR "varnel links a window toolkit: ${needed}")
endif()
