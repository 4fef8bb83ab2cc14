#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, starting from seeds made of the
# real display files in ../shared/corpus (when that folder is there) and
# from every input that once broke a target (fuzz/regressions/TARGET).
# Usage: fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET]
# A crash, a broken property, a leak or a timeout fails the run; the input
# is kept in BUILD_DIR/fuzz-artifacts.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS_PER_TARGET]}" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$root/../shared/corpus
artifacts=$build/fuzz-artifacts
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$artifacts" "$seeds"/{translate_line,line_reader,dos_name}

# Names a user might type, beside the corpus files' own names.
# (printf %b reads their backslash escapes: \x81 is one byte.)
i=0
for name in WELCOME 'C:\WEL' 'ART/WEL' '..\X' 'SUB\..\X' 'A.B' 'c:\art\main.ans' 'LF ' \
  'M\x81LL' 'D:X' "\\\\" 'A:B'; do
  i=$((i + 1))
  printf '%b' "$name" >"$seeds/dos_name/typed-$i"
done

# Lines at the longest string, a byte or a code away from error 5: each
# Ctrl-F " grows into the 19 bytes of @TYPE_READMSG_DESC@.
repeat() { for ((n = 0; n < $2; n++)); do printf '%s' "$1"; done; }
{ printf 'L'; repeat $'\x06"' 1724; repeat x 11; } >"$seeds/translate_line/longest-output"
{ printf '\0'; repeat x 32766; printf '\r\n'; } >"$seeds/line_reader/longest-line"

if [ -d "$corpus" ]; then
  for file in "$corpus"/*; do
    base=$(basename "$file")
    [ "$base" = SOURCES.md ] && continue
    # The reader: the whole file, in whole buffers and in 1-byte blocks.
    { printf '\0'; cat "$file"; } >"$seeds/line_reader/buffers-$base"
    { printf '\1'; cat "$file"; } >"$seeds/line_reader/bytes-$base"
    # The translation: the file's first lines as one line, in each form.
    { printf 'L'; head -c 4000 "$file"; } >"$seeds/translate_line/long-$base"
    { printf 'S'; head -c 4000 "$file"; } >"$seeds/translate_line/short-$base"
    printf '%s' "${base%.*}" >"$seeds/dos_name/corpus-$base"
  done
else
  echo "no $corpus: the targets start from the typed names and their regressions only"
fi

# The largest input of each target: the reader's must hold a line of the
# longest string, the translation's a line that outgrows it.
declare -A max_len=([translate_line]=8192 [line_reader]=40000 [dos_name]=256)

# The targets run at once, each in a process of its own for SECONDS.
run_target() {
  local target=$1 corpora=("$seeds/$1")
  [ -d "$root/fuzz/regressions/$target" ] && corpora+=("$root/fuzz/regressions/$target")
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/${target}-" "${corpora[@]}" 2>"$artifacts/$target.log"
}

targets=(translate_line line_reader dos_name)
declare -A runs
echo "== ${targets[*]/%/_fuzzer} for ${seconds}s, at once"
for target in "${targets[@]}"; do
  run_target "$target" &
  runs[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  if ! wait "${runs[$target]}"; then
    echo "${target}_fuzzer failed; its log:"
    tail -n 60 "$artifacts/$target.log"
    failed=$((failed + 1))
    continue
  fi
  echo "== ${target}_fuzzer"
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
    "$artifacts/$target.log" || true
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
