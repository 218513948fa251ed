# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain, the
# variant with Windows' own threads (g++-mingw-w64-x86-64-win32): the
# program's threads are the system's own (platform/win/workers.cpp), so
# nothing of winpthreads goes into it, and it imports only the system calls
# it makes. The runtime libraries
# are linked in, so the program is one file that needs only what every
# Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PITCARD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PITCARD_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${PITCARD_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${PITCARD_MINGW_TRIPLET}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PITCARD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The release program without the static libraries' debugging sections.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Windows programs built here run under wine (tests, test discovery), in
# the wine prefix PITCARD_WINE_PREFIX names (scripts/windows.sh keeps one
# in the build folder), with wine's own messages off.
find_program(PITCARD_WINE NAMES wine)
if(PITCARD_WINE)
  if(PITCARD_WINE_PREFIX)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${PITCARD_WINE_PREFIX} ${PITCARD_WINE})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${PITCARD_WINE})
  endif()
endif()
