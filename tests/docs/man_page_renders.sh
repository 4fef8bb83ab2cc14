#!/bin/bash
# The manual page as its readers get it: mandoc's lint and groff's warnings
# find nothing, and the macro table, rendered for a terminal as man renders
# it (one long page, -rcR=1), has no empty row among its rows.
#   man_page_renders.sh PAGE
set -u
page=$1
for tool in mandoc groff; do
  if ! command -v "$tool" >/dev/null; then
    echo "man_page_renders: skipped, $tool is missing (Debian package $tool)"
    exit 0
  fi
done
failed=0

lint=$(mandoc -Tlint -Wstyle "$page" 2>&1) || failed=1
if [ -n "$lint" ]; then
  echo "mandoc -Tlint -Wstyle:"
  echo "$lint"
  failed=1
fi
warnings=$(groff -t -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff -t -man -ww -z:"
  echo "$warnings"
  failed=1
fi

# The table runs from its first code to its last.
gaps=$(groff -t -man -Tutf8 -rcR=1 "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' |
  awk '/^ *Ctrl-F A /{table=1} table && /^ *$/{print NR} /^ *Ctrl-K \? /{table=0}')
if [ -n "$gaps" ]; then
  echo "groff -rcR=1 renders empty rows in the macro table, at output lines:" "${gaps//$'\n'/ }"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the manual page renders clean"
exit "$failed"
