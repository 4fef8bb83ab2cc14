#!/usr/bin/env bash
# Checks the release in a dist folder (build/dist) as its users get it:
# SHA256SUMS holds, every download is there and carries the licence and the
# notices, the tarballs' programs are static, the Windows files have CR LF
# line ends and tagshift.exe its version resource, no PE time stamp and
# no imports but Windows' own, and the programs of all
# downloads (the static ones, those of the Debian packages, tagshift.exe
# under wine) convert the corpus exactly as the x86-64 tarball's program
# does. Other processors' programs run under qemu-user through binfmt_misc
# (cmake/qemu-binfmt.sh), the packages' Arm programs with the target's own
# libraries (libc6 and libstdc++6 of arm64 and armhf, installed through
# Debian's multiarch).
#
#   bash packaging/check-dist.sh [--version-info=VERSION_INFO.exe] DIST [OTHER-PROGRAM...]
#
# VERSION_INFO.exe is the windows workflow's tests/windows/version_info.exe;
# without it the version resource is not read. OTHER-PROGRAM (such as the
# s390x release build) joins the corpus comparison. wine runs in
# $WINEPREFIX, or in a prefix of its own under DIST/../dist-check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "check-dist: $*" >&2
  exit 1
}

version_info=
if [ $# -gt 0 ] && [ "${1#--version-info=}" != "$1" ]; then
  version_info=$(realpath "${1#--version-info=}")
  shift
fi
[ $# -ge 1 ] || fail "usage: $0 [--version-info=VERSION_INFO.exe] DIST [OTHER-PROGRAM...]"
dist=$(realpath "$1")
shift
others=("$@")
version=$(sed -n 's/^project(tagshift VERSION \([^ ]*\) .*/\1/p' "$root/CMakeLists.txt")
debian_version=$(sed -n '1s/^tagshift (\([^)]*\)).*/\1/p' "$root/debian/changelog")
check=$(dirname "$dist")/dist-check
rm -rf "$check"
mkdir -p "$check"
export WINEPREFIX=${WINEPREFIX:-$check/wineprefix} WINEDEBUG=-all

# Every file the release promises, and no other.
check_sums() {
  local expected actual
  expected=$(printf '%s\n' "tagshift-$version.tar.gz" \
    "tagshift-$version-linux-"{x86_64,aarch64,armhf}.tar.gz \
    "tagshift-$version-windows-x86_64.zip" \
    "tagshift_${debian_version}_"{amd64,arm64,armhf}.deb SHA256SUMS | sort)
  actual=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [ "$expected" = "$actual" ] ||
    fail "the release holds $(tr '\n' ' ' <<<"$actual"), not $(tr '\n' ' ' <<<"$expected")"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
  echo "check-dist: SHA256SUMS holds for all $(($(wc -l <"$dist/SHA256SUMS"))) files"
}

# The notices of a download begin as THIRD-PARTY-NOTICES does and name the
# libraries' packages at the end.
check_notices() {
  local file=$1
  cmp -s -n "$(wc -c <"$root/THIRD-PARTY-NOTICES")" "$root/THIRD-PARTY-NOTICES" "$file" ||
    fail "$file is not THIRD-PARTY-NOTICES"
  grep -q '^Built with' "$file" || fail "$file names no libraries' packages"
}

check_source() {
  mkdir -p "$check/source"
  tar -xzf "$dist/tagshift-$version.tar.gz" -C "$check/source"
  cmp -s "$root/LICENSE" "$check/source/tagshift-$version/LICENSE" ||
    fail "the source tarball holds no LICENSE"
  [ -f "$check/source/tagshift-$version/THIRD-PARTY-NOTICES" ] ||
    fail "the source tarball holds no THIRD-PARTY-NOTICES"
}

check_tarball() {
  local arch=$1 folder=$check/tagshift-$version-linux-$1
  tar -xzf "$dist/tagshift-$version-linux-$arch.tar.gz" -C "$check"
  local file
  for file in bin/tagshift share/man/man1/tagshift.1 share/doc/tagshift/README.md \
    share/doc/tagshift/LICENSE share/doc/tagshift/THIRD-PARTY-NOTICES; do
    [ -f "$folder/$file" ] || fail "tagshift-$version-linux-$arch.tar.gz holds no $file"
  done
  cmp -s "$root/LICENSE" "$folder/share/doc/tagshift/LICENSE" || fail "$arch: LICENSE differs"
  check_notices "$folder/share/doc/tagshift/THIRD-PARTY-NOTICES"
  local headers
  headers=$(readelf -lW "$folder/bin/tagshift")
  [[ "$headers" != *'Requesting program interpreter'* ]] || fail "$arch: bin/tagshift is not static"
  echo "check-dist: linux-$arch: static program, manual page, README, LICENSE, notices"
}

# Every line of a Windows text file ends in CR LF.
check_crlf() {
  ! grep -q $'[^\r]$\|^$' "$1" || fail "$1 has lines without CR LF"
}

check_zip() {
  local folder=$check/windows
  mkdir -p "$folder"
  (cd "$folder" && unzip -q "$dist/tagshift-$version-windows-x86_64.zip")
  local file
  for file in tagshift.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$folder/$file" ] || fail "the zip holds no $file"
  done
  for file in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    check_crlf "$folder/$file"
  done
  tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$root/LICENSE" || fail "LICENSE.txt differs"
  tr -d '\r' <"$folder/THIRD-PARTY-NOTICES.txt" >"$check/windows-notices"
  check_notices "$check/windows-notices"
  # No time stamp in the PE header, and no DLL to carry beside it.
  # (grep reads all: with -q it would stop early and fail objdump's pipe.)
  x86_64-w64-mingw32-objdump -p "$folder/tagshift.exe" |
    grep -c '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' >/dev/null ||
    fail "tagshift.exe has a time stamp in its PE header"
  sh "$root/tests/windows/check_imports.sh" x86_64-w64-mingw32-objdump "$folder/tagshift.exe" >/dev/null ||
    fail "tagshift.exe imports more than Windows' own DLLs"
  if [ -n "$version_info" ]; then
    local file_version
    file_version=$(echo "$version" | awk -F. '{ printf "%d.%d.0.0", $1, $2 }')
    sh "$root/tests/windows/check_version.sh" wine "$version_info" "$folder/tagshift.exe" \
      "$version" "$file_version" "tagshift - display file macro converter" \
      "Copyright (c) 2026 the tagshift developers, MIT licence"
  else
    echo "check-dist: no version_info.exe given: the version resource is not read"
  fi
  echo "check-dist: windows-x86_64: tagshift.exe, README.txt, LICENSE.txt, notices (CR LF)"
}

check_package() {
  local arch=$1 folder=$check/deb-$1
  dpkg-deb -x "$dist/tagshift_${debian_version}_$arch.deb" "$folder"
  grep -q '^License: Expat' "$folder/usr/share/doc/tagshift/copyright" ||
    fail "$arch.deb: the copyright file names no MIT (Expat) licence"
  [ -f "$folder/usr/share/doc/tagshift/THIRD-PARTY-NOTICES.gz" ] ||
    fail "$arch.deb holds no THIRD-PARTY-NOTICES"
}

# One wineserver for every Windows run, as the windows workflow's tests
# have: a server that goes while the next run starts can fail that run.
wine_server() {
  sh "$root/tests/windows/wine_server.sh" "$1" "$(command -v wineserver)" "$(command -v wineboot)"
}

check_sums
check_source
for arch in x86_64 aarch64 armhf; do
  check_tarball "$arch"
done
wine_server start
trap 'wine_server stop >/dev/null' EXIT
check_zip
for arch in amd64 arm64 armhf; do
  check_package "$arch"
done

# The x86-64 tarball's program is the reference for all the others.
bash "$root/tests/cross/compare_builds.sh" "$check/tagshift-$version-linux-x86_64/bin/tagshift" \
  "$check/tagshift-$version-linux-aarch64/bin/tagshift" \
  "$check/tagshift-$version-linux-armhf/bin/tagshift" \
  "$check/deb-amd64/usr/bin/tagshift" "$check/deb-arm64/usr/bin/tagshift" \
  "$check/deb-armhf/usr/bin/tagshift" ${others[@]+"${others[@]}"} \
  --launcher=wine "$check/windows/tagshift.exe"
wine_server stop
trap - EXIT
rm -rf "$check"
echo "check-dist: the release in $dist is complete"
