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
# GoogleTest's own code is not held to the program's warning rules.
get_directory_property(tagshift_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(tagshift_warning_as_error ${CMAKE_COMPILE_WARNING_AS_ERROR})
set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
add_subdirectory(${TAGSHIFT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${tagshift_warning_as_error})
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tagshift_compile_options}")
if(NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "GoogleTest in ${TAGSHIFT_GTEST_SOURCE_DIR} defines no GTest::gtest_main")
endif()
