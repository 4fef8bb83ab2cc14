#!/usr/bin/env bash
# Whether compare_builds.sh finds what differs: it compares a tagshift
# binary with itself started through a launcher that spoils one part of
# what some runs leave (a destination byte, a missing destination, the
# screen text, standard error, the exit status), and must report exactly
# those parts, in both forms, and fail.
#
#   bash tests/cross/planted_differences.sh TAGSHIFT
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 TAGSHIFT-BINARY" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/../../../shared/corpus" ]; then
  echo "planted_differences: skipped, no corpus beside the repository"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Started as: launcher BINARY FORM NAME, in the folder of NAME.ANS.
cat >"$work/spoil.sh" <<'EOF'
#!/bin/sh
status=0
"$@" || status=$?
case $3 in
C01) printf x >>C01.CVT ;;
C02) rm -f C02.CVT ;;
C03) printf x ;;
C04) printf x >&2 ;;
C05) status=$((status + 1)) ;;
esac
exit $status
EOF
chmod +x "$work/spoil.sh"

status=0
bash "$here/compare_builds.sh" "$1" --launcher="$work/spoil.sh" "$1" >"$work/report" || status=$?
cat "$work/report"
found=$(grep '^DIFFERENT: ' "$work/report" | sed 's/^DIFFERENT: [^ ]* \([LS]F\) \([A-Z]*\):.*/\1 \2/' |
  sort | tr '\n' ' ')
expected="LF CVT LF CVT LF ERR LF OUT LF STATUS SF CVT SF CVT SF ERR SF OUT SF STATUS "
if [ "$status" -ne 1 ] || [ "$found" != "$expected" ]; then
  echo "planted_differences: expected exit status 1 and the parts: $expected"
  echo "planted_differences: got exit status $status and the parts: $found"
  exit 1
fi
echo "planted_differences: all 10 planted differences found"
