# What the cross tool chains share: Debian's cross compilers for
# TAGSHIFT_TARGET (a GNU triple such as aarch64-linux-gnu), the target's
# libraries under /usr/TAGSHIFT_TARGET, and qemu-user to run what is built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAGSHIFT_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${TAGSHIFT_TARGET}-g++)

set(TAGSHIFT_TARGET_ROOT /usr/${TAGSHIFT_TARGET})
set(CMAKE_FIND_ROOT_PATH ${TAGSHIFT_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and the test discovery run the test programs through the emulator;
# the programs those tests start themselves reach it through binfmt_misc
# (cmake/qemu-binfmt.sh).
find_program(TAGSHIFT_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static REQUIRED
             DOC "qemu-user for the target (Debian package qemu-user-static)")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAGSHIFT_QEMU})

# The test builds are linked against the target's own loader and libraries
# where Debian keeps them, so that they run under qemu with the host's root
# as their root: qemu's -L would show the target's tree in place of "/" to
# every directory listing, and the name matching lists directories. The
# rpath is an old-style DT_RPATH, which also serves the libraries that
# libfiu's preloaded wrappers need. The release binary is static and takes
# none of this.
set(TAGSHIFT_TARGET_LINK_FLAGS
    "-Wl,--dynamic-linker=${TAGSHIFT_TARGET_ROOT}/lib/${TAGSHIFT_TARGET_LOADER} -Wl,-rpath,${TAGSHIFT_TARGET_ROOT}/lib -Wl,--disable-new-dtags")
foreach(config DEBUG RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_EXE_LINKER_FLAGS_${config}_INIT ${TAGSHIFT_TARGET_LINK_FLAGS})
endforeach()
