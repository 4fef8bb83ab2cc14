#!/usr/bin/env bash
# The tree's style, as CI checks it: clang-format and clang-tidy (.clang-tidy,
# every warning an error) find nothing in any C++ file, nor shellcheck in any
# shell script (*.sh, and files that start with a shell's #!). clang-tidy reads
# each file with the flags of a build that compiles it: the test build for src/
# and tests/, the fuzz and bench builds for theirs, the Windows build for the
# Windows host and its tests. A build without compile_commands.json is skipped.
#
# usage: tools/check-style.sh [--quick|--tidy] [build/test [build/fuzz [build/bench [build/windows]]]]
# --quick: clang-format and shellcheck alone (no build needed); --tidy: clang-tidy alone.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=all
case "${1:-}" in --quick | --tidy) mode=${1#--} && shift ;; esac
native=${1:-build/test} fuzz=${2:-build/fuzz} bench=${3:-build/bench} windows=${4:-build/windows}
root=$PWD status=0

shell_scripts() {
  local file
  git ls-files -z | while IFS= read -r -d '' file; do
    case "$file" in
    *.sh) echo "$file" ;;
    *) [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#! *(/usr)?/bin/(env +)?(ba|da)?sh\b' && echo "$file" ;;
    esac
  done
}

if [ "$mode" != tidy ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1
  mapfile -t scripts < <(shell_scripts)
  shellcheck "${scripts[@]}" || status=1
fi

# run-clang-tidy fails on any finding; the log shows what was found.
tidy() {
  local build=$1 files=$2
  [ -f "$build/compile_commands.json" ] ||
    { echo "check-style: $build has no compile_commands.json, skipped" >&2 && return 0; }
  run-clang-tidy -quiet -j "$(nproc)" -p "$build" "-extra-arg=-Wno-unknown-warning-option" \
    "${@:3}" "$files" >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
    return 1
  }
}

# mingw-w64's C++ headers, where its g++ finds them; clang finds the rest of
# the target's headers itself, and takes its own compiler headers.
windows_includes() {
  local compiler
  compiler=$(sed -n 's/^ *"command": "\([^ ]*++[^ ]*\) .*/\1/p' "$windows/compile_commands.json" | head -n 1)
  "$compiler" -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search/p' | grep '/c++' |
    while read -r folder; do echo "-extra-arg=-isystem$(realpath "$folder")"; done
}

# The Windows host's files compile only for Windows, and the layering
# probes are meant not to compile at all: a negative look-ahead leaves them
# out of the native builds' files.
if [ "$mode" != quick ]; then
  windows_only="src/runtime/windows|tests/runtime/windows|tests/windows"
  tidy "$native" "^(?!$root/($windows_only|tests/layering)/)$root/(src|tests)/" || status=1
  tidy "$fuzz" "^$root/fuzz/" || status=1
  tidy "$bench" "^$root/bench/" || status=1
  includes=()
  [ ! -f "$windows/compile_commands.json" ] || mapfile -t includes < <(windows_includes)
  tidy "$windows" "^$root/($windows_only)/" -extra-arg=--target=x86_64-w64-mingw32 \
    -extra-arg=-nostdinc++ ${includes[@]+"${includes[@]}"} || status=1
fi

declare -A tools=([all]="clang-format, shellcheck and clang-tidy" [quick]="clang-format and shellcheck" [tidy]=clang-tidy)
[ $status -ne 0 ] || echo "check-style: ${tools[$mode]} find nothing"
exit $status
