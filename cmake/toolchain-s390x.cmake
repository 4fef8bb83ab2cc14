# IBM Z, 64-bit and big-endian: the byte order that the word-at-a-time
# scanning must also get right.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAGSHIFT_TARGET s390x-linux-gnu)
set(TAGSHIFT_TARGET_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
