# Run by ctest (a TEST_INCLUDE_FILES script): registers every case of the
# native end-to-end runner as a test of its own named wine/CASE, started
# with the launcher and the Windows program, so that ctest runs and reports
# them one by one. The runner's cases are listed here, at ctest time, as
# GoogleTest's own discovery would list them after a build, because the
# runner is no target of the Windows build (a native build makes it).
#
# Set by the file that includes this one: TAGSHIFT_E2E_RUNNER,
# TAGSHIFT_E2E_ARGUMENTS (the options that name the program and its
# launcher), TAGSHIFT_WINE_ENVIRONMENT and TAGSHIFT_WINE_FIXTURE.

# Without the runner, or when it cannot list its cases, one test that
# fails in its place, rather than none at all.
execute_process(COMMAND "${TAGSHIFT_E2E_RUNNER}" --gtest_list_tests
                OUTPUT_VARIABLE tagshift_listing
                RESULT_VARIABLE tagshift_listing_status
                TIMEOUT 60)
if(NOT tagshift_listing_status EQUAL 0)
  add_test(wine/e2e-runner-lists-its-cases "${TAGSHIFT_E2E_RUNNER}" --gtest_list_tests)
  return()
endif()

# "Suite." lines, each followed by "  Case" lines; a parameterised case
# ends in "  # GetParam() = ...".
string(REPLACE "\n" ";" tagshift_lines "${tagshift_listing}")
set(tagshift_suite "")
foreach(tagshift_line IN LISTS tagshift_lines)
  string(REGEX REPLACE "  #.*" "" tagshift_line "${tagshift_line}")
  if(tagshift_line MATCHES "^([^ ].*\\.)$")
    set(tagshift_suite "${CMAKE_MATCH_1}")
  elseif(tagshift_line MATCHES "^  ([^ ]+)$")
    set(tagshift_case "${tagshift_suite}${CMAKE_MATCH_1}")
    add_test("wine/${tagshift_case}" "${TAGSHIFT_E2E_RUNNER}" "--gtest_filter=${tagshift_case}"
             ${TAGSHIFT_E2E_ARGUMENTS})
    set_tests_properties("wine/${tagshift_case}" PROPERTIES
                         FIXTURES_REQUIRED "${TAGSHIFT_WINE_FIXTURE}"
                         ENVIRONMENT "${TAGSHIFT_WINE_ENVIRONMENT}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                         TIMEOUT 120)
  endif()
endforeach()
