# 64-bit Windows, built with Debian's mingw-w64 (the POSIX thread model,
# which std::thread and GoogleTest need) and run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAGSHIFT_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAGSHIFT_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAGSHIFT_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAGSHIFT_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAGSHIFT_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked -static, the tests too: no libstdc++, libgcc or
# winpthread DLL to carry along, only the system's own. (-static-pie is
# accepted by mingw and ignored, which would leave those imports.)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest and the test discovery run the programs under wine, in a wine
# prefix of the build tree's own, without wine's debug chatter.
find_program(TAGSHIFT_WINE wine REQUIRED DOC "wine, to run the Windows build (Debian package wine)")
set(TAGSHIFT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env;WINEDEBUG=-all;WINEPREFIX=${TAGSHIFT_WINE_PREFIX};${TAGSHIFT_WINE})
