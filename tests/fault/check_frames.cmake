# Fails when a function that the fault tests limit a failure point to is
# not in the dynamic symbol table of the program they run, where libfiu
# looks for it by its linker name: a function renamed, given other
# parameters or made inline would leave its failure points matching
# nothing.
#   cmake -DPROGRAM=<program> -DNM=<nm> -DNAMES_FROM=<test source> -P check_frames.cmake
# The names are the string literals in NAMES_FROM that begin with "_Z",
# adjacent literals joined as the compiler joins them.
cmake_minimum_required(VERSION 3.25)

file(READ "${NAMES_FROM}" source)
string(REGEX REPLACE "\"[ \t\r\n]*\"" "" source "${source}")
string(REGEX MATCHALL "\"_Z[A-Za-z0-9_]+\"" quoted "${source}")
if(NOT quoted)
  message(FATAL_ERROR "${NAMES_FROM} names no function by its linker name (\"_Z...\")")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${PROGRAM}"
                OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot list the symbols of ${PROGRAM}: ${nm_error}")
endif()
# One symbol a line, its name last.
set(symbols "\n${symbols}\n")

set(missing "")
foreach(literal IN LISTS quoted)
  string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${literal}")
  string(FIND "${symbols}" " ${name}\n" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR
          "${NAMES_FROM} limits failure points to functions that are not in the dynamic "
          "symbol table of ${PROGRAM}:${missing}\n"
          "Each must be defined out of line, under exactly that linker name.")
endif()
