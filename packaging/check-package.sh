#!/usr/bin/env bash
# Checks the Debian packages given (the list: docs/releasing.md): lintian,
# hardening-check and the dependencies of each; piuparts installs, upgrades
# and purges the first (this machine's) in a Debian 12 chroot made from
# BASE.tgz (debootstrap's minbase, tarred) or by piuparts itself; then it is
# installed here, where tagshift must not be, for the installed programs'
# checks, and purged. Run as root.
#
#   bash packaging/check-package.sh [--base=BASE.tgz] NATIVE.deb [OTHER.deb...]
set -euo pipefail

base=()
case "${1:-}" in --base=*) base=(--basetgz="$(realpath "${1#--base=}")") && shift ;; esac
[ $# -ge 1 ] || { echo "usage: $0 [--base=BASE.tgz] NATIVE.deb [OTHER.deb...]" >&2 && exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "$1")
fail() { echo "check-package: $*" >&2 && exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# hardening-check's fortify and control flow lines cannot apply: every
# guarded call's buffer size is known only at run time or proved in bounds,
# and no program of Debian 12 can carry x86's CET mark, the one it knows
# (docs/releasing.md).
check_binary() {
  local package=$1 tree name program depends
  tree=$work/tree-$(basename "$1" .deb)
  dpkg-deb -x "$package" "$tree"
  for name in tagshift tagshift-batch; do
    program=$tree/usr/bin/$name
    [ -f "$program" ] || fail "$package holds no /usr/bin/$name"
    [[ "$(readelf -lW "$program")" == *'Requesting program interpreter'* ]] ||
      fail "$package: /usr/bin/$name is not linked dynamically"
    # The whole report, then the verdict without the lines above. (The host's
    # objdump cannot disassemble Arm code, which it says on standard error;
    # the stack clash line is then "unknown", as it is on amd64.)
    hardening-check "$program" 2>/dev/null || true
    hardening-check --nofortify --nocfprotection "$program" >/dev/null 2>&1 ||
      fail "hardening-check fails on /usr/bin/$name of $package"
  done
  depends=$(dpkg-deb -f "$package" Depends)
  [[ "$depends" == *libc6* && "$depends" == *libstdc++6* ]] ||
    fail "$package depends on \"$depends\", not on the C and C++ libraries"
  echo "check-package: $(basename "$package") Depends: $depends"
}

for package in "$@"; do
  lintian --pedantic -E --fail-on error,warning "$package" || fail "lintian finds fault with $package"
  echo "check-package: lintian clean: $package"
  check_binary "$package"
done

# piuparts installs the package from a repository of its own first, so
# that installing the file over it is tested as an upgrade.
mkdir "$work/repository" && cp "$native" "$work/repository/"
(cd "$work/repository" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
piuparts ${base[@]+"${base[@]}"} --distribution=bookworm --mirror=http://deb.debian.org/debian \
  --bindmount="$work/repository" --extra-repo="deb [trusted=yes] file://$work/repository ./" \
  --install-remove-install --fail-on-broken-symlinks "$native" >"$work/piuparts.log" 2>&1 ||
  { cat "$work/piuparts.log" >&2 && fail "piuparts fails on $native"; }
grep ' INFO: PASS: ' "$work/piuparts.log"
echo "check-package: piuparts: $(basename "$native") installs, upgrades over itself, is removed and purged cleanly"

installed_state() { dpkg-query -W -f='${db:Status-Abbrev}' tagshift 2>/dev/null || true; }
[ -z "$(installed_state)" ] || fail "tagshift is installed already: remove it first"

# The installed programs' manual pages, help screen, --version, --help and
# conversions (each in a session of its own, which reaches no terminal).
check_installed() {
  local name report
  for name in tagshift tagshift-batch; do
    [ "$(command -v "$name")" = "/usr/bin/$name" ] || fail "$name is not /usr/bin/$name"
    [ "$(man -w "$name")" = "/usr/share/man/man1/$name.1.gz" ] || fail "man finds no $name.1.gz"
    man -P cat "$name" 2>/dev/null | grep -A1 '^NAME' | grep -q "$name" ||
      fail "man $name does not show the manual page"
  done
  setsid -w tagshift '/?' </dev/null >"$work/help.txt" || fail "tagshift /? ends with status $?"
  grep -aq "Call the programm with: TAGSHIFT xx ANSIFILE" "$work/help.txt" ||
    fail "tagshift /? does not show the help screen"
  [ "$(tagshift-batch --version </dev/null)" = "tagshift-batch $(dpkg-deb -f "$native" Version | sed 's/-[^-]*$//')" ] ||
    fail "tagshift-batch --version does not name the package's version"
  tagshift-batch --help </dev/null | grep -q -- '--output' || fail "tagshift-batch --help names no --output"
  mkdir "$work/batch" && cp "$root/examples/WELCOME.ANS" "$work/" && cp "$work/WELCOME.ANS" "$work/batch/"
  (cd "$work" && setsid -w tagshift LF WELCOME </dev/null >/dev/null) || fail "tagshift LF WELCOME fails"
  grep -aq '@NAME@' "$work/WELCOME.CVT" || fail "tagshift LF WELCOME converts nothing"
  report=$(cd "$work/batch" && tagshift-batch WELCOME.ANS </dev/null) ||
    fail "tagshift-batch WELCOME.ANS fails: $report"
  [ "$report" = $'converted: WELCOME.ANS\n1 converted' ] || fail "tagshift-batch reports: $report"
  cmp -s "$work/WELCOME.CVT" "$work/batch/converted/WELCOME.ANS" ||
    fail "tagshift-batch converts WELCOME.ANS otherwise than tagshift"
  echo "check-package: both manual pages, the help screen, --version, --help and both conversions work"
}

export DEBIAN_FRONTEND=noninteractive
dpkg -i "$native"
check_installed
dpkg --purge tagshift
[[ "$(installed_state)" =~ ^(|un |pn )$ ]] || fail "dpkg still knows tagshift after the purge: $(installed_state)"
