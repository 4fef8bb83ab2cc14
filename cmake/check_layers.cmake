# Fails when a file includes a header that its layer may not use, naming the
# file, the line and the header:
#   frontend/ may include convert/ and runtime/, convert/ may include
#   runtime/, runtime/ includes nothing above it; runtime/posix/ and
#   runtime/windows/ include only their own folder and the shared runtime/.
# The build runs it on every layer before compiling the layer's library.
#   cmake -DSOURCE_DIR=<src> [-DAS=<folder>] -P check_layers.cmake -- FILE...
# A file's layer is the folder under SOURCE_DIR that holds it; AS gives the
# folder for files kept elsewhere that stand in for one of its files (the
# tests' probes). A header is found where the compiler finds it: "x.h"
# beside the including file, then under SOURCE_DIR, <x.h> under SOURCE_DIR
# alone. An include found in neither is not ours (or the compiler's error).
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

# The header that an include names, as the compiler finds it, or "".
function(header_found name quoted folder result)
  set(found "")
  if(quoted AND EXISTS "${folder}/${name}")
    set(found "${folder}/${name}")
  elseif(EXISTS "${SOURCE_DIR}/${name}")
    set(found "${SOURCE_DIR}/${name}")
  endif()
  if(found)
    cmake_path(NORMAL_PATH found)
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# Reports every include of `file` that its layer may not use; returns how
# many there were.
function(check_file file failures)
  if(DEFINED AS)
    cmake_path(GET file FILENAME name)
    set(place "${SOURCE_DIR}/${AS}/${name}")
  else()
    set(place "${file}")
  endif()
  cmake_path(GET place PARENT_PATH folder)
  layer_of("${place}" layer)
  if(NOT DEFINED allowed_${layer})
    message(FATAL_ERROR "no layering rule for the folder ${layer}/ (cmake/check_layers.cmake)")
  endif()
  set(allowed ${allowed_${layer}})

  # One list element a line: the characters that CMake's lists treat
  # specially are taken out first; no header name holds them.
  file(READ "${file}" text)
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(count 0)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    string(COMPARE EQUAL "${CMAKE_MATCH_1}" "\"" quoted)
    header_found("${name}" ${quoted} "${folder}" header)
    if(header STREQUAL "")
      continue()
    endif()
    layer_of("${header}" header_layer)
    if(NOT header_layer IN_LIST allowed)
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE shown)
      list(JOIN allowed "/, " may)
      message(NOTICE "${file}:${number}: error: ${layer}/ may not include ${shown} "
                     "(\"${name}\"); it may include ${may}/ only")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(${failures} ${count} PARENT_SCOPE)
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
    check_file("${CMAKE_ARGV${i}}" failures)
    math(EXPR total "${total} + ${failures}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(past_dashes TRUE)
  endif()
endforeach()
if(total GREATER 0)
  message(FATAL_ERROR "${total} include(s) across the layers")
endif()
