#!/usr/bin/env bash
# Checks the Debian packages given: lintian (pedantic) reports neither
# errors nor warnings on any of them, each of their two programs (tagshift,
# tagshift-batch) is linked dynamically and passes hardening-check, each
# package depends on the C and C++ libraries that dpkg-shlibdeps found; the
# first (built for this machine) installs with apt-get, both manual pages,
# tagshift's help screen and tagshift-batch's --version and --help work and
# both programs convert the example, it installs again over itself, and
# after apt-get remove and purge nothing of it is left. Run as root on a machine where tagshift is
# not installed.
#
#   bash packaging/check-package.sh build/dist/tagshift_*_amd64.deb [more.deb...]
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# hardening-check's lines that cannot apply to tagshift, by architecture:
# - fortify: _FORTIFY_SOURCE=2 is set, but every call of a function it
#   guards (memcpy, memmove, memset, read, getcwd) goes into a buffer whose
#   size is known only at run time or is proved in bounds when compiled, so
#   the compiler has no checking variant to call and the line says "no";
# - control flow: the check knows only x86's CET mark, which the linker
#   cannot give a program of Debian 12, whose C library start-up files
#   have none; on arm64 it knows no mark at all, and ARMv7 has no such
#   feature. PIE, the stack protector, RELRO and immediate binding are
#   checked on all three.

check_binary() {
  local package=$1 tree
  tree=$work/tree-$(basename "$1" .deb)
  mkdir -p "$tree"
  dpkg-deb -x "$package" "$tree"
  local name program headers
  for name in tagshift tagshift-batch; do
    program=$tree/usr/bin/$name
    [ -f "$program" ] || fail "$package holds no /usr/bin/$name"
    headers=$(readelf -lW "$program")
    [[ "$headers" == *'Requesting program interpreter'* ]] ||
      fail "$package: /usr/bin/$name is not linked dynamically"
    # The whole report, then the verdict without the lines above. (The
    # host's objdump cannot disassemble Arm code, which it says on
    # standard error; the stack clash line is then "unknown", as it is on
    # amd64.)
    hardening-check "$program" 2>/dev/null || true
    hardening-check --nofortify --nocfprotection "$program" >/dev/null 2>&1 ||
      fail "hardening-check fails on /usr/bin/$name of $package"
  done
  local depends
  depends=$(dpkg-deb -f "$package" Depends)
  case "$depends" in
  *libc6*libstdc++6* | *libstdc++6*libc6*) ;;
  *) fail "$package depends on \"$depends\", not on the C and C++ libraries" ;;
  esac
  echo "check-package: $(basename "$package") Depends: $depends"
}

for package in "$@"; do
  lintian --pedantic -E --fail-on error,warning "$package" ||
    fail "lintian finds fault with $package"
  echo "check-package: lintian clean: $package"
  check_binary "$package"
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

# The installed program's manual page, help screen and a conversion.
check_installed() {
  [ "$(command -v tagshift)" = /usr/bin/tagshift ] || fail "tagshift is not /usr/bin/tagshift"
  [ "$(man -w tagshift)" = /usr/share/man/man1/tagshift.1.gz ] || fail "man finds no tagshift.1.gz"
  man -P cat tagshift >"$work/manual.txt" 2>/dev/null || fail "man tagshift fails"
  grep -A1 '^NAME' "$work/manual.txt" | grep -q 'tagshift' ||
    fail "man tagshift does not show the manual page"
  # In a session of its own, so that it cannot reach a terminal.
  local status=0
  setsid -w tagshift '/?' </dev/null >"$work/help.txt" || status=$?
  [ "$status" -eq 0 ] || fail "tagshift /? ends with status $status"
  grep -aq "Call the programm with: TAGSHIFT xx ANSIFILE" "$work/help.txt" ||
    fail "tagshift /? does not show the help screen"
  rm -f "$work/WELCOME.CVT"
  cp "$root/examples/WELCOME.ANS" "$work/"
  (cd "$work" && setsid -w tagshift LF WELCOME </dev/null >/dev/null) || fail "tagshift LF WELCOME fails"
  grep -aq '@NAME@' "$work/WELCOME.CVT" || fail "tagshift LF WELCOME converts nothing"
  check_installed_batch
  echo "check-package: both manual pages, the help screen, --version, --help and both conversions work"
}

# tagshift-batch likewise: it converts the example to tagshift's bytes,
# into converted/ beside it.
check_installed_batch() {
  [ "$(command -v tagshift-batch)" = /usr/bin/tagshift-batch ] ||
    fail "tagshift-batch is not /usr/bin/tagshift-batch"
  [ "$(man -w tagshift-batch)" = /usr/share/man/man1/tagshift-batch.1.gz ] ||
    fail "man finds no tagshift-batch.1.gz"
  man -P cat tagshift-batch 2>/dev/null | grep -A1 '^NAME' | grep -q 'tagshift-batch' ||
    fail "man tagshift-batch does not show the manual page"
  [ "$(tagshift-batch --version </dev/null)" = "tagshift-batch $(dpkg-deb -f "$native" Version | sed 's/-[^-]*$//')" ] ||
    fail "tagshift-batch --version does not name the package's version"
  tagshift-batch --help </dev/null | grep -q -- '--output' || fail "tagshift-batch --help names no --output"
  rm -rf "$work/batch"
  mkdir "$work/batch"
  cp "$root/examples/WELCOME.ANS" "$work/batch/"
  local report
  report=$(cd "$work/batch" && tagshift-batch WELCOME.ANS </dev/null) ||
    fail "tagshift-batch WELCOME.ANS fails: $report"
  [ "$report" = $'converted: WELCOME.ANS\n1 converted' ] || fail "tagshift-batch reports: $report"
  cmp -s "$work/WELCOME.CVT" "$work/batch/converted/WELCOME.ANS" ||
    fail "tagshift-batch converts WELCOME.ANS otherwise than tagshift"
}

export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$native"
check_installed
apt-get install -y --no-install-recommends --reinstall "$native"
check_installed
echo "check-package: installed again over itself"

apt-get remove -y tagshift
# apt-get knows the package no more once it is removed (it is in no
# archive); dpkg purges what it may still hold of it.
dpkg --purge tagshift
case "$(installed_state)" in
'' | un | pn) ;;
*) fail "dpkg still knows tagshift after the purge: $(installed_state)" ;;
esac
left=()
for entry in "${new_entries[@]}" /var/lib/dpkg/info/tagshift.list /var/lib/dpkg/info/tagshift.md5sums; do
  [ ! -e "$entry" ] || left+=("$entry")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after apt-get purge: ${left[*]}"
! command -v tagshift >/dev/null || fail "a tagshift is still on PATH"
! command -v tagshift-batch >/dev/null || fail "a tagshift-batch is still on PATH"
echo "check-package: apt-get remove and purge leave nothing behind (${#new_entries[@]} entries gone)"
