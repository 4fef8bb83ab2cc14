#!/bin/sh
# Starts a Windows program under wine as wine itself would, once more when
# wine failed to start it at all: wine on a busy machine now and then ends
# a start at once with status 1 and no output (docs/maintaining.md, the
# wine notes), which no run of this project's programs does, since each
# of their endings writes a text. At most three starts; the last one's
# output and status are the run's. Standard input is not read twice, so
# it is for runs whose input is /dev/null.
#
#   sh tests/windows/wine_again.sh PROGRAM.exe [ARGUMENT]...
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for start in 1 2 3; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$start" -eq 3 ]; then
    break
  fi
done
cat "$out"
cat "$err" >&2
exit "$status"
