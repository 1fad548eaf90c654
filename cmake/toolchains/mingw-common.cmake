# Shared by the mingw-w64 toolchain files, which set VARNEL_MINGW_TRIPLE.
set(CMAKE_C_COMPILER ${VARNEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static: otherwise the program needs libstdc++-6.dll and the
# winpthread DLL beside it and fails to start without them. Linked like
# this it imports system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, each build folder with its own Wine prefix
# (wine-run.sh beside this file says how).
set(VARNEL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
set(VARNEL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${VARNEL_WINE_RUN};${VARNEL_WINE_PREFIX}")
