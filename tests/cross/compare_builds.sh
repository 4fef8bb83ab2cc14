#!/usr/bin/env bash
# Converts every real display file of ../shared/corpus (and the shipped
# example) in both forms with each tagshift binary given, and compares what
# each run leaves against the first binary's: the destination's bytes (or
# that there is none), the screen texts on redirected standard output,
# standard error and the exit status. Other processors' binaries run under
# qemu-user through binfmt_misc; a binary that needs a launcher to start it
# (wine for tagshift.exe) has it named before it, and only it is started so.
#
#   bash tests/cross/compare_builds.sh [--launcher=PROGRAM] REFERENCE \
#     [--launcher=PROGRAM] OTHER...
#
# Prints one line per difference and a summary; fails when any run differs.
set -euo pipefail

usage() {
  echo "usage: $0 [--launcher=PROGRAM] REFERENCE-BINARY [--launcher=PROGRAM] OTHER-BINARY..." >&2
  exit 2
}
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=$root/../shared/corpus
if [ ! -d "$corpus" ]; then
  echo "compare_builds: skipped, no corpus in $corpus"
  exit 0
fi

# binaries[i] is started by launchers[i], when that is not empty.
binaries=()
launchers=()
launcher=
for argument in "$@"; do
  case $argument in
  --launcher=*)
    launcher=$(command -v "${argument#--launcher=}") || {
      echo "compare_builds: no launcher ${argument#--launcher=}" >&2
      exit 2
    }
    continue
    ;;
  -*) usage ;;
  esac
  if [ ! -f "$argument" ] || { [ -z "$launcher" ] && [ ! -x "$argument" ]; }; then
    echo "compare_builds: $argument is not an executable" >&2
    exit 2
  fi
  binaries+=("$(cd "$(dirname "$argument")" && pwd)/$(basename "$argument")")
  launchers+=("$launcher")
  launcher=
done
if [ ${#binaries[@]} -lt 2 ] || [ -n "$launcher" ]; then
  usage
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The display files under short DOS names, C01.ANS and on, in one folder
# per binary and form; files.txt maps the names back.
sources=("$root/examples/WELCOME.ANS")
for file in "$corpus"/*; do
  case "$file" in
  *.md) ;;
  *) sources+=("$file") ;;
  esac
done

# Runs one binary over every source in one form, in a new session so that
# it cannot reach the terminal this script may run in.
convert_all() {
  local launcher=$1 binary=$2 form=$3 folder=$4 index=0
  local command=("$binary")
  [ -z "$launcher" ] || command=("$launcher" "$binary")
  mkdir -p "$folder"
  for source in "${sources[@]}"; do
    index=$((index + 1))
    local name
    name=$(printf 'C%02d' "$index")
    cp "$source" "$folder/$name.ANS"
    local status=0
    (cd "$folder" && setsid -w "${command[@]}" "$form" "$name" </dev/null >"$name.OUT" 2>"$name.ERR") ||
      status=$?
    echo "$status" >"$folder/$name.STATUS"
  done
}

differences=0
runs=0
for form in LF SF; do
  for b in "${!binaries[@]}"; do
    convert_all "${launchers[$b]}" "${binaries[$b]}" "$form" "$work/$b/$form"
  done
  for b in "${!binaries[@]}"; do
    [ "$b" -ne 0 ] || continue
    index=0
    for source in "${sources[@]}"; do
      index=$((index + 1))
      name=$(printf 'C%02d' "$index")
      runs=$((runs + 1))
      for part in CVT OUT ERR STATUS; do
        reference=$work/0/$form/$name.$part
        other=$work/$b/$form/$name.$part
        if { [ -e "$reference" ] && [ -e "$other" ] && cmp -s "$reference" "$other"; } ||
          { [ ! -e "$reference" ] && [ ! -e "$other" ]; }; then
          continue
        fi
        differences=$((differences + 1))
        echo "DIFFERENT: $(basename "$source") $form $part: ${binaries[$b]} against ${binaries[0]}"
        if [ "$part" = STATUS ]; then
          # What each run ended with says at once whether the other binary
          # converted otherwise or did not run at all.
          echo "  status $(cat "$other") against $(cat "$reference"); standard error:"
          head -c 400 "$work/$b/$form/$name.ERR" | sed 's/^/    /'
        fi
      done
    done
  done
done

echo "compare_builds: ${#sources[@]} files, 2 forms, $((${#binaries[@]} - 1)) binaries" \
  "against ${binaries[0]}: $runs runs compared, $differences differences"
[ "$differences" -eq 0 ]
