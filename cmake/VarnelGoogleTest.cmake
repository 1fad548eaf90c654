# GoogleTest for the tests: the system's build on Linux; for Windows built
# here with the cross compiler from the sources that libgtest-dev ships, as
# no Windows build of it is packaged.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
