#!/usr/bin/env bash
# Checks the Debian packages given: lintian reports neither errors nor
# warnings on any of them; the first (built for this machine) installs with
# apt-get, its manual page and help screen work and it converts the example,
# and apt-get remove leaves nothing of it behind. Run as root on a machine
# where tagshift is not installed.
#
#   bash packaging/check-package.sh build/package/tagshift_*_amd64.deb [more.deb...]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 NATIVE.deb [OTHER.deb...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

fail() {
  echo "check-package: $*" >&2
  exit 1
}

for package in "$@"; do
  lintian --fail-on error,warning "$package" ||
    fail "lintian finds fault with $package"
  echo "check-package: lintian clean: $package"
done

installed_state() {
  dpkg-query -W -f='${db:Status-Abbrev}' tagshift 2>/dev/null || true
}
[ -z "$(installed_state)" ] || fail "tagshift is installed already: remove it first"

# What the package puts on the system: its files, and the directories that
# do not exist before it is installed.
mapfile -t entries < <(dpkg-deb --fsys-tarfile "$native" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$')
new_entries=()
for entry in "${entries[@]}"; do
  [ -e "$entry" ] || new_entries+=("$entry")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$native"
[ "$(command -v tagshift)" = /usr/bin/tagshift ] || fail "tagshift is not /usr/bin/tagshift"

[ "$(man -w tagshift)" = /usr/share/man/man1/tagshift.1.gz ] || fail "man finds no tagshift.1.gz"
man -P cat tagshift >"$work/manual.txt" 2>/dev/null || fail "man tagshift fails"
grep -A1 '^NAME' "$work/manual.txt" | grep -q 'tagshift' ||
  fail "man tagshift does not show the manual page"
echo "check-package: man tagshift shows the manual page"

# In a session of its own, so that it cannot reach a terminal.
help_status=0
setsid -w tagshift '/?' </dev/null >"$work/help.txt" || help_status=$?
[ "$help_status" -eq 0 ] || fail "tagshift /? ends with status $help_status"
grep -aq "Call the programm with: TAGSHIFT xx ANSIFILE" "$work/help.txt" ||
  fail "tagshift /? does not show the help screen"
echo "check-package: tagshift /? shows the help screen"

cp "$root/examples/WELCOME.ANS" "$work/"
(cd "$work" && setsid -w tagshift LF WELCOME </dev/null >/dev/null) || fail "tagshift LF WELCOME fails"
grep -aq '@NAME@' "$work/WELCOME.CVT" || fail "tagshift LF WELCOME converts nothing"
echo "check-package: tagshift LF WELCOME converts the example"

apt-get remove -y tagshift
[ -z "$(installed_state)" ] || fail "dpkg still knows tagshift after the removal: $(installed_state)"
left=()
for entry in "${new_entries[@]}"; do
  [ ! -e "$entry" ] || left+=("$entry")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after apt-get remove: ${left[*]}"
! command -v tagshift >/dev/null || fail "a tagshift is still on PATH"
echo "check-package: apt-get remove leaves nothing behind (${#new_entries[@]} entries gone)"
