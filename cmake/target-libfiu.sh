#!/usr/bin/env bash
# Fetches libfiu built for each cross target given (aarch64, arm, s390x) and
# unpacks it into build/target-libfiu/TARGET, where the cross presets look
# for it: the fault injection tests preload its wrappers into the target's
# program. Debian's libfiu0 for the target's architecture is downloaded
# with apt-get, from a package index of that architecture kept in the same
# folder, so the system's own apt state and architectures stay as they are.
# Needs no root. Idempotent: a target already unpacked is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_architecture() {
  case "$1" in
  aarch64) echo arm64 ;;
  arm) echo armhf ;;
  s390x) echo s390x ;;
  *) echo "target-libfiu: unknown target $1" >&2 && return 1 ;;
  esac
}

fetch() {
  local target=$1 architecture
  architecture=$(debian_architecture "$target")
  local root=build/target-libfiu/$target
  [ ! -f "$root/usr/lib/fiu/fiu_posix_preload.so" ] || return 0
  local state=build/target-libfiu/apt-$architecture
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$root"
  local options=(-o "APT::Architecture=$architecture" -o "APT::Architectures=$architecture"
    -o "Dir::State::Lists=$PWD/$state/lists" -o "Dir::Cache=$PWD/$state"
    -o "Dir::State::status=/dev/null" -o "Debug::NoLocking=true")
  [ "$(id -u)" -ne 0 ] || options+=(-o "APT::Sandbox::User=root")
  apt-get "${options[@]}" -qq update
  (cd "$state/archives" && apt-get "${options[@]}" -qq download "libfiu0:$architecture")
  dpkg-deb -x "$state"/archives/libfiu0_*_"$architecture".deb "$root"
  rm -rf "$state/lists"
  echo "target-libfiu: libfiu for $target in $root"
}

for target in "$@"; do fetch "$target"; done
