# Fails when a file includes a header that its layer may not use (allowed_*
# below), naming the file, the line and the header.
#   cmake -DSOURCE_DIR=<src> [-DAS=<folder>] -P check_layers.cmake -- FILE...
# A file's layer is its folder under SOURCE_DIR, or AS for files kept
# elsewhere that stand in for one of its files (the tests' probes). A header
# is found where the compiler finds it: "x.h" beside the including file, then
# under SOURCE_DIR, <x.h> under SOURCE_DIR alone; one found in neither is not
# ours (or the compiler's error).
cmake_minimum_required(VERSION 3.25)

# The folder a file or header belongs to, relative to SOURCE_DIR: one of the
# layers, one of the host folders, "" for the top, or "outside".
function(layer_of path result)
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
  set(layer "")
  if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
    set(layer outside)
  elseif(relative MATCHES "^(runtime/(posix|windows)|[^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  set(${result} "${layer}" PARENT_SCOPE)
endfunction()

# The folders whose headers the files of a folder may include.
set(allowed_ frontend convert runtime)
set(allowed_frontend frontend convert runtime)
set(allowed_convert convert runtime)
set(allowed_runtime runtime)
set(allowed_runtime/posix runtime runtime/posix)
set(allowed_runtime/windows runtime runtime/windows)

# Reports every include of `file` that its layer may not use, counted in total.
function(check_file file)
  set(place "${file}")
  if(DEFINED AS)
    cmake_path(GET file FILENAME name)
    set(place "${SOURCE_DIR}/${AS}/${name}")
  endif()
  cmake_path(GET place PARENT_PATH folder)
  layer_of("${place}" layer)
  if(NOT DEFINED allowed_${layer})
    message(FATAL_ERROR "no layering rule for the folder ${layer}/ (cmake/check_layers.cmake)")
  endif()
  set(allowed ${allowed_${layer}})
  list(JOIN allowed "/, " may)

  # One list element a line: the characters that CMake's lists treat
  # specially are taken out first; no header name holds them.
  file(READ "${file}" text)
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS "${folder}/${name}")
      set(header "${folder}/${name}")
    elseif(EXISTS "${SOURCE_DIR}/${name}")
      set(header "${SOURCE_DIR}/${name}")
    else()
      continue()
    endif()
    cmake_path(NORMAL_PATH header)
    layer_of("${header}" header_layer)
    if(NOT header_layer IN_LIST allowed)
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE shown)
      message(NOTICE "${file}:${number}: error: ${layer}/ may not include ${shown} "
                     "(\"${name}\"); it may include ${may}/ only")
      math(EXPR total "${total} + 1")
    endif()
  endforeach()
  set(total ${total} PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src> [-DAS=<folder>] -P check_layers.cmake -- FILE...")
endif()
cmake_path(NORMAL_PATH SOURCE_DIR)
set(total 0)
set(past_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(past_dashes)
    check_file("${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(past_dashes TRUE)
  endif()
endforeach()
if(total GREATER 0)
  message(FATAL_ERROR "${total} include(s) across the layers")
endif()
