# GoogleTest built for the target from Debian's googletest source package:
# the host's libgtest-dev is built for the host alone. Its build defines the
# same GTest::gtest and GTest::gtest_main targets as find_package(GTest).
set(TAGSHIFT_GTEST_SOURCE_DIR /usr/src/googletest/googletest
    CACHE PATH "GoogleTest's sources, built with the program for a cross target")
if(NOT EXISTS ${TAGSHIFT_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${TAGSHIFT_GTEST_SOURCE_DIR} "
                      "(install the Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAGSHIFT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "GoogleTest in ${TAGSHIFT_GTEST_SOURCE_DIR} defines no GTest::gtest_main")
endif()
# GoogleTest's own code is not held to the program's warning rules.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "" COMPILE_WARNING_AS_ERROR OFF)
