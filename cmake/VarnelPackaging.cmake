# Debian packages, one per install component (scripts/package builds them):
#   varnel         the program and its documentation; no Qt or X among its
#                  dependencies, so a server runs scheduled /A checks with it alone
#   varnel-window  the window module, desktop entry and icons
# Library dependencies are computed by dpkg-shlibdeps from the binaries, so
# they follow whatever the build really links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Varnel")
set(CPACK_PACKAGE_CONTACT "Varnel maintainers <varnel@localhost>")
# Both packages' Maintainer field, named rather than left to CPack's default.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
if(VARNEL_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME varnel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS varnel-window)
# First line the summary, then the long description (CPack indents it).
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "keeps log files from growing past their size limits
Varnel checks up to 15 configured log files at every start, deletes each
one that has grown past its own size limit (or yesterday's daily log) and
appends a report to its run log. It never deletes a file that another
process still holds open. Started with /A it runs without a window, for
cron and systemd timers; this package is all such a run needs.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME varnel-window)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION x11)
# The window is designed in dialog units of a metric-compatible Arial; the
# module is loaded by exactly this version of the program; Open INI, Help and
# Open Log start the desktop's application through xdg-open.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "varnel (= ${CPACK_PACKAGE_VERSION}), fonts-liberation, xdg-utils")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "main window of the Varnel log size check
The Qt window of Varnel: it shows the result of each check, edits the file
definitions and opens the settings, the readme and the run log. Also
installs the desktop entry and the program icon.")

include(CPack)

cpack_add_component(program DISPLAY_NAME "Varnel program and documentation" REQUIRED)
if(VARNEL_WINDOW)
  cpack_add_component(window DISPLAY_NAME "Varnel window" DEPENDS program)
endif()
