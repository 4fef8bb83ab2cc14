#!/usr/bin/env bash
# Makes the release in build/dist/ from the last commit: the source
# tarball, the static Linux programs (tagshift and tagshift-batch) for
# x86-64, aarch64 and armhf as tarballs, tagshift.exe and tagshift-batch.exe
# as a zip, the Debian packages for amd64, arm64 and armhf, and SHA256SUMS
# over them all. `cmake --workflow --preset dist` runs it; it may also be
# run by hand from a clone, with CMAKE_BUILD_PARALLEL_LEVEL jobs (else one
# a processor). Intermediate files go to build/dist-work/.
# Every file comes out bit for bit the same from any clone of the commit
# (docs/releasing.md): the builds work in a tree exported from it, paths are
# mapped out of what the compiler writes, times come from the commit or
# debian/changelog, and the archives' entries are sorted, owners and modes fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD dist=$PWD/build/dist work=$PWD/build/dist-work
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export LC_ALL=C.UTF-8 TZ=UTC

fail() { echo "make-dist: $*" >&2 && exit 1; }

# What the release needs beyond the compilers of the presets.
check_tools() {
  local tool missing=()
  for tool in git gzip tar zip dpkg-buildpackage dh aarch64-linux-gnu-g++ \
    arm-linux-gnueabihf-g++ x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]} (see docs/releasing.md)"
  git rev-parse --verify -q HEAD >/dev/null || fail "not a git clone with a commit: $root"
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "make-dist: uncommitted changes are not in the release (it is made from HEAD)" >&2
}

# The commit's own files, as the source tarball holds them.
export_source() {
  git archive --format=tar --prefix="tagshift-$version/" HEAD >"$work/source.tar"
  gzip -9 -n <"$work/source.tar" >"$dist/tagshift-$version.tar.gz"
  mkdir -p "$work/src"
  tar -xf "$work/source.tar" -C "$work/src"
}

# The Debian packages that own the files linked into a program, with their
# versions and source packages: what "Built with" lists in its notices.
# shellcheck disable=SC2016 # the ${...} are dpkg-query's fields
owners_of() {
  local compiler=$1 file path
  shift
  for file in "$@"; do
    path=$(realpath "$("$compiler" -print-file-name="$file")")
    dpkg -S "$path" | sed 's/: .*//'
  done | tr -s ', ' '\n' | sort -u |
    xargs dpkg-query -W -f='  ${binary:Package} ${Version} (source ${source:Package} ${source:Version})\n'
}

# THIRD-PARTY-NOTICES with the list of the libraries' packages appended.
notices_for() {
  local name=$1 compiler=$2
  shift 2
  cat THIRD-PARTY-NOTICES
  printf '\n\nBuilt with\n----------\n\nThe programs of %s hold the libraries of these Debian packages:\n\n' "$name"
  owners_of "$compiler" "$@"
}

# A sorted tar.gz of one folder of the staging area, with the commit's
# time, root as owner and modes that do not depend on the umask.
pack_tar() {
  local folder=$1
  tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --mode=u=rwX,go=rX -C "$work/stage" -cf - "$folder" |
    gzip -9 -n >"$dist/$folder.tar.gz"
}

# A release build by a preset of the exported tree, with a distribution's
# options, in the tree's folder build/NAME.
release_build() {
  local preset=$1 name=$2
  shift 2
  (cd "$source" && cmake --preset "$preset" -B "build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DTAGSHIFT_BUILD_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$source/=" "$@" >/dev/null)
  cmake --build "$source/build/$name" --parallel "$jobs"
}

# The static Linux programs of one processor, stripped, with manual pages and notes.
linux_tarball() {
  local preset=$1 arch=$2 compiler=$3 folder=tagshift-$version-linux-$2
  release_build "$preset" "$4"
  cmake --install "$source/build/$4" --prefix "$work/stage/$folder" --strip >/dev/null
  notices_for "$folder" "$compiler" libc.a libstdc++.a libgcc.a libgcc_eh.a \
    >"$work/stage/$folder/share/doc/tagshift/THIRD-PARTY-NOTICES"
  pack_tar "$folder"
}

# A text file (or the input) with CR LF line ends, for Windows.
crlf() { sed 's/$/\r/' "$@"; }

# tagshift.exe and tagshift-batch.exe with the Windows user's README and the
# notes, stripped by the linker (-s): strip would write a time stamp into the
# PE header, where the linker leaves none (--no-insert-timestamp).
windows_zip() {
  local build=$source/build/windows-release folder=$work/stage/windows
  local compiler=x86_64-w64-mingw32-g++-posix zip=$dist/tagshift-$version-windows-x86_64.zip
  release_build mingw windows-release -DCMAKE_EXE_LINKER_FLAGS="-static -s"
  mkdir -p "$folder"
  cp "$build/tagshift.exe" "$build/tagshift-batch.exe" "$folder/"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt | crlf >"$folder/README.txt"
  crlf LICENSE >"$folder/LICENSE.txt"
  notices_for "$(basename "$zip")" "$compiler" crt2.o libmsvcrt.a libmingwex.a libwinpthread.a \
    libstdc++.a libgcc.a libgcc_eh.a | crlf >"$folder/THIRD-PARTY-NOTICES.txt"
  chmod 644 "$folder"/*
  touch -d "@$SOURCE_DATE_EPOCH" "$folder"/*
  # -X leaves out the Unix owners and time fields, -D the folder entry;
  # the names are given in byte order, the DOS times are UTC.
  local names
  mapfile -t names < <(cd "$folder" && printf '%s\n' * | sort)
  (cd "$folder" && zip -X -D -9 -q "$zip" "${names[@]}")
}

# One Debian package, built by dpkg-buildpackage in a copy of the exported
# tree of its own (debhelper works in debian/ of the tree it builds). The
# time in it is debian/changelog's, which dpkg takes as SOURCE_DATE_EPOCH.
# No -dbgsym package is made: the release offers no debug archive.
debian_package() {
  local arch=$1 tree=$work/deb-$1/tagshift-$version
  mkdir -p "$work/deb-$arch"
  cp -a "$work/src/tagshift-$version" "$tree"
  rm -rf "$tree/build"
  (cd "$tree" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS="noautodbgsym parallel=$jobs" \
    dpkg-buildpackage -a"$arch" -b -us -uc)
  cp "$work/deb-$arch/tagshift_${debian_version}_$arch.deb" "$dist/"
}

check_tools
rm -rf "$dist" "$work"
mkdir -p "$dist" "$work/stage"
git show HEAD:CMakeLists.txt >"$work/CMakeLists.txt"
version=$(cmake -DFILE="$work/CMakeLists.txt" -P cmake/print-version.cmake)
debian_version=$(git show HEAD:debian/changelog | dpkg-parsechangelog -l - -S Version)
source=$work/src/tagshift-$version
[[ -n $version && -n $debian_version ]] || fail "no version in CMakeLists.txt or debian/changelog"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# dpkg-deb sets the time of a file in a package to the changelog's only
# when the file is newer: a changelog dated later than the build would
# leave the build's own times in the packages.
[ "$(git show HEAD:debian/changelog | dpkg-parsechangelog -l - -S Timestamp)" -le "$(date +%s)" ] ||
  fail "debian/changelog's last entry is dated later than now"

export_source
linux_tarball release x86_64 g++ release
linux_tarball aarch64 aarch64 aarch64-linux-gnu-g++ aarch64-release
linux_tarball armhf armhf arm-linux-gnueabihf-g++ armhf-release
windows_zip
for arch in amd64 arm64 armhf; do debian_package "$arch"; done
(cd "$dist" && sha256sum -- tagshift* >SHA256SUMS)
echo "make-dist: tagshift $version in $dist:"
cat "$dist/SHA256SUMS"
