#!/bin/bash
# The run-time error report's key wait of the Windows program on a real
# console: wine's, on a pseudo-terminal (through script). The program waits
# after its prompt until a key is typed, and then ends with status 3.
# Ctrl-C typed first must not end it: wine delivers Ctrl-C typed on its
# terminal as a Ctrl-C event, also while the program reads keys with the
# console's processed input off (on Windows it is a key then), so here it
# shows that the program ignores the event rather than being ended by it.
# Keys typed ahead are not tried here: wine's console takes the terminal's
# bytes into its input buffer only when the program reads input, so the
# program cannot throw them away (FlushConsoleInputBuffer finds none; on
# Windows the keyboard fills that buffer at once).
#   key_wait_in_a_terminal.sh WINE TAGSHIFT_EXE
set -u
wine=$1 program=$2
work=$(mktemp -d)
trap 'exec 3>&-; kill "$run" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkfifo keys
script -qfec "stty rows 25 cols 80; TERM=xterm '$wine' '$program' LF MISSING" shown.log <keys \
  >/dev/null 2>&1 &
run=$!
exec 3>keys

fail() {
  echo "FAILED: $1"
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' shown.log | grep -v '^ *$'
  exit 1
}

for _ in $(seq 600); do
  grep -q 'Fortsetzen' shown.log 2>/dev/null && break
  kill -0 "$run" 2>/dev/null || fail "the program ended before its prompt"
  sleep 0.1
done
grep -q 'Fortsetzen' shown.log || fail "no prompt within a minute"
grep -q 'Datei nicht gefunden' shown.log || fail "no report of the missing file"
sleep 1
kill -0 "$run" 2>/dev/null || fail "the key wait ended without a key"
printf '\003' >&3 # Ctrl-C
sleep 1
kill -0 "$run" 2>/dev/null || fail "Ctrl-C ended the program"
printf 'x' >&3
for _ in $(seq 200); do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run" 2>/dev/null && fail "a key press did not end the key wait"
wait "$run"
status=$?
[ "$status" -eq 3 ] || fail "exit status $status, not 3"
echo "Ctrl-C ignored, the key wait ended with the key typed after the prompt, status 3"
