# Fails when a function that the fault tests limit a failure point to (a
# string literal "_Z..." in NAMES_FROM, adjacent literals joined) is not in
# PROGRAM's dynamic symbol table, where libfiu looks for it: a function
# renamed, given other parameters or made inline would match nothing.
#   cmake -DPROGRAM=<program> -DNM=<nm> -DNAMES_FROM=<test source> -P check_frames.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${NAMES_FROM}" source)
string(REGEX REPLACE "\"[ \t\r\n]*\"" "" source "${source}")
string(REGEX MATCHALL "\"_Z[A-Za-z0-9_]+\"" names "${source}")
if(NOT names)
  message(FATAL_ERROR "${NAMES_FROM} names no function by its linker name (\"_Z...\")")
endif()
list(TRANSFORM names REPLACE "\"" "")

execute_process(COMMAND "${NM}" -D --defined-only "${PROGRAM}"
                OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot list the symbols of ${PROGRAM}: ${nm_error}")
endif()
# One symbol a line, its name last; a name holds no character special to a regex.
set(missing "")
foreach(name IN LISTS names)
  if(NOT symbols MATCHES " ${name}\n")
    string(APPEND missing "\n  ${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR
          "${NAMES_FROM} limits failure points to functions that are not in the dynamic "
          "symbol table of ${PROGRAM}:${missing}\n"
          "Each must be defined out of line, under exactly that linker name.")
endif()
