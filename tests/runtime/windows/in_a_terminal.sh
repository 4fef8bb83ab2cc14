#!/bin/sh
# Runs a command in a pseudo-terminal of ROWS by COLUMNS (through script):
# wine gives a Windows program a console only on a terminal. Ends with the
# command's status; what the terminal showed is printed without its
# control sequences, to be read in the test log.
#   in_a_terminal.sh ROWS COLUMNS COMMAND [ARGUMENT...]
set -u
rows=$1 columns=$2
shift 2
command="stty rows $rows cols $columns; TERM=xterm; export TERM;"
for word in "$@"; do
  command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shown=$work/shown
# The terminal's keyboard is a pipe that stays open and brings nothing: at
# the end of its input script would hand the terminal a key of its own,
# which a program waiting for a key would take.
mkfifo "$work/keyboard"
exec 3<>"$work/keyboard"
script -qfec "$command" /dev/null <&3 >"$shown" 3<&-
status=$?
sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$shown" | grep -v '^ *$'
exit $status
