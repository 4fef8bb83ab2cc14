#!/bin/bash
# Ctrl-C typed while tagshift-batch.exe writes a large output, on wine's
# console in a pseudo-terminal (through script), where wine hands it to
# the program as a Ctrl-C event: the run ends, the temporary file being
# written goes with it, and the earlier output of that name stays as it
# was.
#   interrupt_in_a_terminal.sh WINE BATCH_EXE
set -u
wine=$1 batch=$2
work=$(mktemp -d)
trap 'exec 3>&-; [ -n "${run:-}" ] && kill "$run" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p art/converted
# 200 MiB of CR LF lines with a code each, some seconds of writing.
yes "$(printf 'Hello \006A, and a line of text to go with it\r')" | head -c 209715200 >art/BIG.ANS
printf 'the earlier output\r\n' >art/converted/BIG.ANS

fail() {
  echo "FAILED: $1"
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' shown.log | grep -v '^ *$'
  ls -la art/converted
  exit 1
}

mkfifo keys
script -qfec "stty rows 25 cols 80; TERM=xterm '$wine' '$batch' art" shown.log <keys \
  >/dev/null 2>&1 &
run=$!
exec 3>keys

temporary=
for _ in $(seq 600); do
  temporary=$(find art/converted -name '.tagshift-*' | head -n 1)
  [ -n "$temporary" ] && break
  kill -0 "$run" 2>/dev/null || fail "the program ended before it wrote a temporary file"
  sleep 0.05
done
[ -n "$temporary" ] || fail "no temporary file within half a minute"
sleep 0.3
[ -f "$temporary" ] || fail "the conversion ended before Ctrl-C could be typed"
printf '\003' >&3
for _ in $(seq 200); do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run" 2>/dev/null && fail "Ctrl-C did not end the run"
wait "$run"
status=$?
run=
[ "$status" -ne 0 ] || fail "exit status 0 after Ctrl-C"
grep -q 'converted: art' shown.log && fail "the file was reported converted"
left=$(find art/converted -name '.tagshift-*')
[ -z "$left" ] || fail "the temporary file was left behind: $left"
[ "$(cat art/converted/BIG.ANS)" = "$(printf 'the earlier output\r')" ] ||
  fail "the earlier output did not stay as it was"
echo "Ctrl-C ended the run (status $status): no temporary file left, the earlier output kept"
