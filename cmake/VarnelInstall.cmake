# What `cmake --install` puts where, by component:
#   program: the program, its man page, readme.txt, the README and examples/
#   window:  the window module (installed by ui/qt/), desktop entry and icons
# The program finds its window module relative to its own place, so the
# module's folder is fixed as lib/varnel rather than following the system's
# library folder name (lib/x86_64-linux-gnu on Debian when the prefix is /usr).
# VARNEL_MODULE_INSTALL_DIR is set in the top-level CMakeLists.txt; the
# program's loader (ui/CMakeLists.txt) looks there relative to itself.

set(varnel_doc_source "${CMAKE_SOURCE_DIR}/docs")
set(varnel_generated "${CMAKE_BINARY_DIR}/generated")

# Debian installs man pages compressed; -n keeps the archive free of the
# build's time stamp so packages build the same twice.
find_program(VARNEL_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT "${varnel_generated}/varnel.1.gz"
  COMMAND ${CMAKE_COMMAND} -E copy "${varnel_doc_source}/varnel.1" "${varnel_generated}/varnel.1"
  COMMAND ${VARNEL_GZIP} -9 -n -f "${varnel_generated}/varnel.1"
  DEPENDS "${varnel_doc_source}/varnel.1"
  VERBATIM)
add_custom_target(varnel_manpage ALL DEPENDS "${varnel_generated}/varnel.1.gz")

# readme.txt is what Help opens and what a Windows user's Notepad shows: it
# is installed with CR LF line ends, as the Windows packages have it.
add_custom_command(
  OUTPUT "${varnel_generated}/readme.txt"
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/readme.txt -DTARGET=${varnel_generated}/readme.txt
          -P "${CMAKE_SOURCE_DIR}/cmake/VarnelCrLf.cmake"
  DEPENDS "${CMAKE_SOURCE_DIR}/readme.txt" "${CMAKE_SOURCE_DIR}/cmake/VarnelCrLf.cmake"
  VERBATIM)
add_custom_target(varnel_readme ALL DEPENDS "${varnel_generated}/readme.txt")

# The program itself is installed by app/ (component program).
install(FILES "${varnel_generated}/varnel.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES "${varnel_generated}/readme.txt" "${CMAKE_SOURCE_DIR}/README.md" "${varnel_doc_source}/copyright"
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES
          "${CMAKE_SOURCE_DIR}/examples/VARNEL.INI"
          "${CMAKE_SOURCE_DIR}/examples/varnel.service"
          "${CMAKE_SOURCE_DIR}/examples/varnel.timer"
          "${CMAKE_SOURCE_DIR}/examples/crontab"
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program)

# Template units for checks every 15 minutes, one instance per folder; the
# package enables none of them.
if(NOT WIN32)
  install(FILES "${CMAKE_SOURCE_DIR}/examples/varnel@.service" "${CMAKE_SOURCE_DIR}/examples/varnel@.timer"
          DESTINATION lib/systemd/system COMPONENT program)
endif()

if(VARNEL_WINDOW)
  # The program icon: the SVG as drawn, and the same PNGs that the window
  # module shows, for the desktops and panels that want fixed sizes.
  set(varnel_icon_svg "${CMAKE_SOURCE_DIR}/ui/icons/varnel.svg")
  set(varnel_icon_dir "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
  foreach(size 16 32 48 64 128 256)
    install(FILES "${CMAKE_SOURCE_DIR}/ui/icons/varnel-${size}.png"
            DESTINATION ${varnel_icon_dir}/${size}x${size}/apps RENAME varnel.png COMPONENT window)
  endforeach()
  install(FILES "${varnel_icon_svg}" DESTINATION ${varnel_icon_dir}/scalable/apps COMPONENT window)
  # The menu starts the program through a launcher that gives it a folder
  # of its own. The launcher finds the program relative to itself; the
  # desktop entry names the launcher by its absolute path, written at
  # install time, when the prefix is known (CPack's /usr, or --prefix).
  file(RELATIVE_PATH varnel_program_from_launcher "/prefix/${VARNEL_MODULE_INSTALL_DIR}"
       "/prefix/${CMAKE_INSTALL_BINDIR}/varnel")
  set(VARNEL_PROGRAM_FROM_LAUNCHER "${varnel_program_from_launcher}")
  configure_file("${varnel_doc_source}/varnel-desktop.in" "${varnel_generated}/varnel-desktop" @ONLY)
  install(PROGRAMS "${varnel_generated}/varnel-desktop" DESTINATION ${VARNEL_MODULE_INSTALL_DIR} COMPONENT window)
  install(CODE "
    set(VARNEL_DESKTOP_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${VARNEL_MODULE_INSTALL_DIR}/varnel-desktop\")
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/varnel.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${varnel_doc_source}/varnel.desktop.in\" \"\${entry}\" @ONLY)"
    COMPONENT window)
  if(TARGET varnel_window)
    # Runs after ui/qt/ installed the module: an installed program that
    # cannot find its window would only say so at its first windowed start.
    install(CODE "
      set(module \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VARNEL_MODULE_INSTALL_DIR}/libvarnel-window.so\")
      if(NOT EXISTS \"\${module}\")
        message(FATAL_ERROR \"The window module is not installed at \${module}, where the program looks\")
      endif()"
      COMPONENT window)
  endif()
endif()
