# 64-bit Arm, little-endian: a Raspberry Pi 4 or 5 and most arm64 servers.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAGSHIFT_TARGET aarch64-linux-gnu)
set(TAGSHIFT_TARGET_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
