#!/usr/bin/env bash
# Compares two release folders made from the same commit (in two clones,
# at two times, under two umasks): their SHA256SUMS must be the same. For
# every file that differs, diffoscope shows where.
#
#   bash packaging/compare-dists.sh DIST-A DIST-B
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DIST-A DIST-B" >&2
  exit 2
fi
first=$1
second=$2

if cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  echo "compare-dists: the two releases are the same, bit for bit:"
  cat "$first/SHA256SUMS"
  exit 0
fi

echo "compare-dists: the two releases differ:" >&2
diff "$first/SHA256SUMS" "$second/SHA256SUMS" >&2 || true
# The names whose sums differ or that only one release has.
mapfile -t differing < <(sort "$first/SHA256SUMS" "$second/SHA256SUMS" | uniq -u |
  awk '{ print $2 }' | sort -u)
for name in "${differing[@]}"; do
  if [ -f "$first/$name" ] && [ -f "$second/$name" ]; then
    echo "compare-dists: diffoscope $name" >&2
    diffoscope --text - "$first/$name" "$second/$name" >&2 || true
  else
    echo "compare-dists: $name is in one release only" >&2
  fi
done
exit 1
