# The message table of the program's events (platform/win32/event_log.hpp):
# one message, the line itself, compiled with windmc into a resource of
# TARGET, so the Event Viewer shows the text when the source is registered.
function(varnel_add_event_messages target)
  string(REGEX REPLACE "windres(\\.exe)?$" "windmc" windmc "${CMAKE_RC_COMPILER}")
  set(source ${CMAKE_SOURCE_DIR}/platform/win32/event_messages.mc)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/event_messages)
  set(table ${dir}/event_messages_MSG00409.bin)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${windmc} -b -r ${dir} -h ${dir} ${source}
    DEPENDS ${source}
    COMMENT "Compiling the event messages"
    VERBATIM)
  set(rc ${dir}/event_messages_table.rc)
  file(WRITE ${rc} "LANGUAGE 0x9, 0x1\n1 MESSAGETABLE \"${table}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${table})
  target_sources(${target} PRIVATE ${rc})
endfunction()
