#!/usr/bin/env bash
# The tree's style, as CI checks it: clang-format finds nothing to change in
# any C++ file the repository holds, and clang-tidy (.clang-tidy, every
# warning an error) nothing to say about any of them. clang-tidy reads each
# file with the flags of a build that compiles it: the test build for src/
# and tests/, the fuzz and bench builds for their folders, and the Windows
# build for the Windows host and its tests, read as mingw-w64 reads them.
#
# usage: tools/check-style.sh [build/test [build/fuzz [build/bench [build/windows]]]]
# A build folder that holds no compile_commands.json is skipped, and said so.
set -euo pipefail
cd "$(dirname "$0")/.."

native=${1:-build/test}
fuzz=${2:-build/fuzz}
bench=${3:-build/bench}
windows=${4:-build/windows}
jobs=$(nproc)
root=$PWD
status=0

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1

# Every warning is an error here (clang-tidy then fails, and so does
# run-clang-tidy); the log shows what was found.
tidy() {
  local build=$1 files=$2
  shift 2
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style: $build has no compile_commands.json, skipped" >&2
    return 0
  fi
  run-clang-tidy -quiet -j "$jobs" -p "$build" "-extra-arg=-Wno-unknown-warning-option" \
    "$@" "$files" >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
    return 1
  }
}

# mingw-w64's C++ headers, where its g++ finds them; clang finds the rest of
# the target's headers itself, and takes its own compiler headers.
windows_includes() {
  local compiler
  compiler=$(sed -n 's/^ *"command": "\([^ ]*++[^ ]*\) .*/\1/p' "$windows/compile_commands.json" |
    head -n 1)
  "$compiler" -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search/p' | grep '/c++' |
    while read -r folder; do
      echo "-extra-arg=-isystem$(realpath "$folder")"
    done
}

# The Windows host's files compile only for Windows, and the layering
# probes are meant not to compile at all: a negative look-ahead leaves them
# out of the native builds' files.
not_native="(?!$root/(src/runtime/windows|tests/runtime/windows|tests/windows|tests/layering)/)"
tidy "$native" "^$not_native$root/(src|tests)/" || status=1
tidy "$fuzz" "^$root/fuzz/" || status=1
tidy "$bench" "^$root/bench/" || status=1
if [ -f "$windows/compile_commands.json" ]; then
  mapfile -t includes < <(windows_includes)
  tidy "$windows" "^$root/(src/runtime/windows|tests/runtime/windows|tests/windows)/" \
    -extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++ "${includes[@]}" || status=1
else
  echo "check-style: $windows has no compile_commands.json, skipped" >&2
fi

[ $status -eq 0 ] && echo "check-style: clang-format and clang-tidy find nothing"
exit $status
