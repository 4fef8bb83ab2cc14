# 32-bit Arm with hardware floating point, Debian's armhf (ARMv7-A): the
# 32-bit Raspberry Pi OS on a Raspberry Pi 2 or later. Its size_t, long and
# pointers are 32 bits wide, its off_t and time_t too unless asked for more.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TAGSHIFT_TARGET arm-linux-gnueabihf)
set(TAGSHIFT_TARGET_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
