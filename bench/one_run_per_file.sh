#!/usr/bin/env bash
# The README's recipe for a folder before tagshift-batch, kept here as the
# benchmark's baseline: one tagshift run per file, each file copied to the
# short name X.ANS in a scratch folder, converted there and the result moved
# back into converted/ under the file's own name; the screen texts go to
# tagshift.log, the files that did not convert to failed.txt.
#
#   bash bench/one_run_per_file.sh TAGSHIFT FOLDER
set -euo pipefail
tagshift=$1
cd "$2"
mkdir -p converted
log=$PWD/tagshift.log
scratch=$(mktemp -d)
for f in *.[Aa][Nn][Ss] *.[Aa][Ss][Cc] *.[Aa][Vv][Tt]; do
  [ -f "$f" ] || continue
  cp "$f" "$scratch/X.ANS"
  status=0
  (cd "$scratch" && "$tagshift" LF X </dev/null >>"$log") || status=$?
  if [ "$status" -eq 0 ]; then
    mv "$scratch/X.CVT" "converted/$f"
  else
    echo "status $status: $f"
  fi
  rm -f "$scratch/X.ANS" "$scratch/X.CVT"
done >failed.txt
rmdir "$scratch"
cat failed.txt
