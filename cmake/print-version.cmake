# Prints tagshift's version, which project() in CMakeLists.txt gives (the
# one place it is written), for the scripts that name it:
#   cmake [-DFILE=a/CMakeLists.txt] -P cmake/print-version.cmake
# FILE is this tree's CMakeLists.txt unless given (a regular file: the
# make-dist script gives the last commit's).
if(NOT DEFINED FILE)
  set(FILE ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt)
endif()
file(READ "${FILE}" text)
if(NOT text MATCHES "project\\(tagshift[ \t\r\n]+VERSION[ \t\r\n]+([0-9.]+)")
  message(FATAL_ERROR "no project(tagshift VERSION ...) in ${FILE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_MATCH_1}")
