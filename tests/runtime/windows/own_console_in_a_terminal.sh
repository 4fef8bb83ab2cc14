#!/bin/bash
# The key wait before a console of the program's own closes, on wine's
# console in a pseudo-terminal (through script). start_alone.exe leaves
# the console to the program, as Explorer's console is the program's
# alone: there both programs wait after their last line until a key is
# typed, tagshift.exe only once after a run-time error report. Shared with
# a shell (start_with_tail.exe stays on the console), both end at once,
# and tagshift-batch.exe also when wine starts it from the Unix shell: wine
# gives it a console that GetConsoleProcessList finds no other process
# on, but no Windows process started it.
#   own_console_in_a_terminal.sh WINE HELPERS_DIR TAGSHIFT_EXE BATCH_EXE
set -u
# wine writes the console's characters to the terminal in the locale's
# character set.
export LC_ALL=C.UTF-8
wine=$1 helpers=$2
# wine shows the Linux root as drive Z:.
tagshift="Z:$(printf '%s' "$3" | tr / '\134')"
batch="Z:$(printf '%s' "$4" | tr / '\134')"
work=$(mktemp -d)
trap 'exec 3>&-; [ -n "${run:-}" ] && kill "$run" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir screens
failures=0

fail() {
  echo "FAILED: $case: $1"
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' shown.log | grep -v '^ *$'
  failures=$((failures + 1))
}

# Starts COMMAND... in a terminal whose keys come from the pipe on fd 3.
start() {
  rm -f shown.log keys
  mkfifo keys
  local command="stty rows 25 cols 80; TERM=xterm; export TERM;"
  for word in "$@"; do
    command="$command '$word'"
  done
  (cd screens && script -qfec "$command" ../shown.log) <keys >/dev/null 2>&1 &
  run=$!
  exec 3>keys
}

# Waits up to a minute for TEXT on the screen, or for the end of the run.
shows() {
  for _ in $(seq 600); do
    grep -q "$1" shown.log 2>/dev/null && return 0
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$1" shown.log 2>/dev/null
}

ended() {
  for _ in $(seq "${1:-200}"); do
    kill -0 "$run" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

finish() {
  local expected=$1
  wait "$run"
  local status=$?
  run=
  exec 3>&-
  [ "$status" -eq "$expected" ] || fail "exit status $status, not $expected"
}

# A program alone on its console: PROMPT after LAST, kept until a key.
waits_for_a_key() {
  case=$1 last=$2 prompt=$3 status=$4
  shift 4
  start "$wine" "$helpers/start_alone.exe" "$@"
  shows "$prompt" || { fail "no prompt \"$prompt\""; finish "$status"; return; }
  grep -q "$last" shown.log || fail "no \"$last\" before the prompt"
  sleep 1
  ended 1 && fail "the wait ended without a key"
  printf 'x' >&3
  ended || { fail "a key press did not end the wait"; kill "$run"; }
  [ "$(grep -c "$prompt" shown.log)" -eq 1 ] || fail "the prompt shows more than once"
  finish "$status"
  echo "$case: waited for one key after \"$prompt\""
}

waits_for_a_key "tagshift.exe, usage line" "TAGSHIFT xx FILENAME" "Fortsetzen" 1 "$tagshift"
waits_for_a_key "tagshift.exe, run-time error report" "Datei nicht gefunden" "Fortsetzen" 3 \
  "$tagshift" LF MISSING
printf 'Hello \006A\r\n' >screens/MENU.ANS
waits_for_a_key "tagshift.exe, converted" "Done!" "Fortsetzen" 0 "$tagshift" LF MENU
# The report shows each name as its characters, written to the console
# as UTF-16. (Wine's console shows a character beyond U+FFFF, a pair of
# UTF-16 units, as two cells of U+FFFD on a terminal, so none is tried.)
printf 'Hello \006A\r\n' >"screens/日本 Øl.ANS"
waits_for_a_key "tagshift-batch.exe, converted" "converted: 日本 Øl.ANS" \
  "Press any key to close this window." 0 "$batch"
[ -f screens/converted/MENU.ANS ] || fail "tagshift-batch.exe converted nothing"

case="tagshift.exe from a shell"
TAGSHIFT_COMMAND_TAIL=" LF MENU" start "$wine" "$helpers/start_with_tail.exe" "$tagshift"
if ended 600; then
  grep -q "Fortsetzen" shown.log && fail "a prompt although a shell shares the console"
  grep -q "Done!" shown.log || fail "no \"Done!\""
  finish 0
  echo "$case: ended without a key"
else
  fail "still waiting after a minute"
  kill "$run"
fi

case="tagshift-batch.exe from a shell"
start "$wine" "$helpers/start_with_tail.exe" "$batch"
if ended 600; then
  grep -q "Press any key" shown.log && fail "a prompt although a shell shares the console"
  finish 0
  echo "$case: ended without a key"
else
  fail "still waiting after a minute"
  kill "$run"
fi

case="tagshift-batch.exe from the Unix shell"
start "$wine" "$batch"
if ended 600; then
  grep -q "Press any key" shown.log && fail "a prompt although the Unix shell started it"
  finish 0
  echo "$case: ended without a key"
else
  fail "still waiting after a minute"
  kill "$run"
fi
exit $((failures > 0))
