#!/bin/bash
# The Windows program's screens on a real console: wine's, which shows the
# console on a pseudo-terminal (through script) as VT sequences, read back
# through the terminal tests' model (screen_dump). Each must be the screen
# that the Linux build shows in a terminal of the same size (screens/*.txt):
# the same rows, in the same colours, the bottom row never written, the
# cursor shown again at the end.
#   screens_in_a_terminal.sh SCREEN_DUMP WINE TAGSHIFT_EXE EXAMPLES SCREENS
set -u
dump=$1 wine=$2 program=$3 examples=$4 screens=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$examples/WELCOME.ANS" .

# name, rows, columns, the command's arguments
cases=(
  "conversion-25x80 25 80 LF WELCOME"
  "conversion-6x80 6 80 LF WELCOME"
  "help-10x40 10 40 /?"
  "usage-3x80 3 80"
  "report-25x80 25 80 SF MISSING"
)
failed=0
for row in "${cases[@]}"; do
  read -r name rows columns arguments <<<"$row"
  # Keyboard from /dev/null: the report does not wait for a key.
  script -qfec "stty rows $rows cols $columns; TERM=xterm '$wine' '$program' $arguments </dev/null" \
    typescript </dev/null >/dev/null 2>&1
  "$dump" "$rows" "$columns" typescript >shown.txt
  if diff -u "$screens/$name.txt" shown.txt; then
    echo "same screen: $name"
  else
    echo "FAILED: $name (above: what the Linux build shows, and what this one showed)"
    failed=1
  fi
  rm -f WELCOME.CVT
done
exit $failed
