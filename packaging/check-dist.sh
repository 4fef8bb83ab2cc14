#!/usr/bin/env bash
# Checks the release in a dist folder (build/dist) as its users get it:
# SHA256SUMS holds, every download is there and carries both programs
# (tagshift and tagshift-batch), their manual pages, the licence and the
# notices, every relative link of a shipped README resolves inside its
# download, the tarballs' programs are static, the Windows files have CR LF
# line ends, both .exe files their version resource, no PE time stamp and
# no imports but Windows' own; the programs of all downloads (the static
# ones, those of the Debian packages, the .exe files under wine) convert
# the corpus exactly as the x86-64 tarball's programs do, and that
# tarball's tagshift-batch converts each corpus file that its tagshift
# converts to the same bytes. Other processors' programs run under
# qemu-user through binfmt_misc (cmake/qemu-binfmt.sh), the packages' Arm
# programs with the target's own libraries (libc6 and libstdc++6 of arm64
# and armhf, installed through Debian's multiarch).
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
corpus=$root/../shared/corpus
rm -rf "$check"
mkdir -p "$check"
export WINEPREFIX=${WINEPREFIX:-$check/wineprefix} WINEDEBUG=-all
# The Windows programs are started by wine, once more where wine failed to
# start one at all.
wine=$root/tests/windows/wine_again.sh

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
  for file in bin/tagshift bin/tagshift-batch share/man/man1/tagshift.1 \
    share/man/man1/tagshift-batch.1 share/doc/tagshift/README.md \
    share/doc/tagshift/LICENSE share/doc/tagshift/THIRD-PARTY-NOTICES; do
    [ -f "$folder/$file" ] || fail "tagshift-$version-linux-$arch.tar.gz holds no $file"
  done
  cmp -s "$root/LICENSE" "$folder/share/doc/tagshift/LICENSE" || fail "$arch: LICENSE differs"
  check_notices "$folder/share/doc/tagshift/THIRD-PARTY-NOTICES"
  check_links "$folder/share/doc/tagshift/README.md" "$folder/share/doc/tagshift" "$folder" "linux-$arch"
  local program headers
  for program in tagshift tagshift-batch; do
    headers=$(readelf -lW "$folder/bin/$program")
    [[ "$headers" != *'Requesting program interpreter'* ]] || fail "$arch: bin/$program is not static"
  done
  echo "check-dist: linux-$arch: static programs, manual pages, README, LICENSE, notices"
}

# Every relative link of a README (its Markdown links and link
# definitions, outside code) names a file inside the download: README is
# the text, BASE the folder it stands in, TOP the download's own folder.
check_links() {
  local readme=$1 base=$2 top=$3 label=$4 target path count=0
  top=$(realpath "$top")
  while IFS= read -r target; do
    count=$((count + 1))
    path=$(realpath -m "$base/${target%%#*}")
    if [[ "$path" != "$top"/* ]] || [ ! -f "$path" ]; then
      fail "$label: README.md links to $target, which the download lacks"
    fi
  done < <(perl -0777 -ne 's/^```.*?^```//gms; s/`[^`\n]*`//g;
    while (/\]\(([^)\s]+)\)|^ {0,3}\[[^\]]+\]:\s*(\S+)/gm) {
      my $t = $1 // $2; print "$t\n" unless $t =~ /^(#|[a-z][a-z0-9+.-]*:)/i }' "$readme")
  echo "check-dist: $label: the README's $count links to files resolve inside the download"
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
  for file in tagshift.exe tagshift-batch.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$folder/$file" ] || fail "the zip holds no $file"
  done
  for file in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    check_crlf "$folder/$file"
  done
  tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$root/LICENSE" || fail "LICENSE.txt differs"
  tr -d '\r' <"$folder/THIRD-PARTY-NOTICES.txt" >"$check/windows-notices"
  check_notices "$check/windows-notices"
  # No time stamp in the PE headers, and no DLL to carry beside them.
  # (grep reads all: with -q it would stop early and fail objdump's pipe.)
  local program
  for program in tagshift.exe tagshift-batch.exe; do
    x86_64-w64-mingw32-objdump -p "$folder/$program" |
      grep -c '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' >/dev/null ||
      fail "$program has a time stamp in its PE header"
    sh "$root/tests/windows/check_imports.sh" x86_64-w64-mingw32-objdump "$folder/$program" >/dev/null ||
      fail "$program imports more than Windows' own DLLs"
  done
  if [ -n "$version_info" ]; then
    local file_version
    file_version=$(echo "$version" | awk -F. '{ printf "%d.%d.0.0", $1, $2 }')
    for program in tagshift.exe tagshift-batch.exe; do
      sh "$root/tests/windows/check_version.sh" "$wine" "$version_info" "$folder/$program" \
        "$version" "$file_version" "tagshift - display file macro converter" \
        "Copyright (c) 2026 the tagshift developers, MIT licence"
    done
  else
    echo "check-dist: no version_info.exe given: the version resource is not read"
  fi
  echo "check-dist: windows-x86_64: tagshift.exe, tagshift-batch.exe, README.txt, LICENSE.txt, notices (CR LF)"
}

check_package() {
  local arch=$1 folder=$check/deb-$1
  dpkg-deb -x "$dist/tagshift_${debian_version}_$arch.deb" "$folder"
  grep -q '^License: Expat' "$folder/usr/share/doc/tagshift/copyright" ||
    fail "$arch.deb: the copyright file names no MIT (Expat) licence"
  [ -f "$folder/usr/share/doc/tagshift/THIRD-PARTY-NOTICES.gz" ] ||
    fail "$arch.deb holds no THIRD-PARTY-NOTICES"
  local file
  for file in usr/bin/tagshift usr/bin/tagshift-batch usr/share/man/man1/tagshift.1.gz \
    usr/share/man/man1/tagshift-batch.1.gz; do
    [ -f "$folder/$file" ] || fail "$arch.deb holds no /$file"
  done
  # dh_compress packs the README; its links are read from the text.
  local docs=$folder/usr/share/doc/tagshift
  [ -f "$docs/README.md.gz" ] || fail "$arch.deb holds no README.md.gz"
  gzip -dc "$docs/README.md.gz" >"$check/README-$arch.md"
  check_links "$check/README-$arch.md" "$docs" "$folder" "$arch.deb"
}

# One wineserver for every Windows run, as the windows workflow's tests
# have: a server that goes while the next run starts can fail that run.
wine_server() {
  sh "$root/tests/windows/wine_server.sh" "$1" "$(command -v wineserver)" "$(command -v wineboot)"
}

# tagshift-batch as started by COMMAND...: --version and --help answer
# with status 0 on standard output.
check_batch_answers() {
  local label=$1 output status=0
  shift
  output=$(setsid -w "$@" --version </dev/null 2>&1) || status=$?
  if [ "$status" -ne 0 ] || [ "$(head -n 1 <<<"$output" | tr -d '\r')" != "tagshift-batch $version" ]; then
    fail "$label: tagshift-batch --version ends with status $status, saying: $output"
  fi
  output=$(setsid -w "$@" --help </dev/null 2>/dev/null) || status=$?
  if [ "$status" -ne 0 ] || [[ "$output" != *--output* ]] || [[ "$output" != *--check* ]]; then
    fail "$label: tagshift-batch --help ends with status $status or names no options"
  fi
}

# One tagshift-batch run, started by COMMAND..., over a copy of the corpus
# folder, with the current folder as the default: into NAME/converted, its
# report (CR taken out) in NAME/report, its exit status in NAME/status.
batch_corpus() {
  local name=$1 folder=$check/batch-$1 status=0
  shift
  mkdir -p "$folder"
  cp -R "$corpus" "$folder/corpus"
  (cd "$folder/corpus" && setsid -w "$@" </dev/null >"$folder/report.raw" 2>"$folder/errors") ||
    status=$?
  tr -d '\r' <"$folder/report.raw" >"$folder/report"
  echo "$status" >"$folder/status"
  [ -d "$folder/corpus/converted" ] || fail "$name: tagshift-batch made no converted folder"
  [ -z "$(find "$folder/corpus/converted" -name '.tagshift-*')" ] ||
    fail "$name: tagshift-batch left temporary files in converted"
}

# The x86-64 tarball's tagshift-batch against its tagshift: every corpus
# file of the three extensions that tagshift converts has the same bytes in
# converted/, every one that it stops at has no output there, each
# translation error is a "stopped" line naming line, column and code, and
# the count line agrees.
check_batch_reference() {
  local bin=$1 folder=$check/batch-reference scratch=$check/batch-scratch
  local file name status converted=0 refused=0 translation=0
  mkdir -p "$scratch"
  for file in "$corpus"/*; do
    name=$(basename "$file")
    case "${name,,}" in
    *.ans | *.asc | *.avt) ;;
    *) continue ;;
    esac
    rm -f "$scratch"/*
    cp "$file" "$scratch/X.ANS"
    status=0
    (cd "$scratch" && setsid -w "$bin/tagshift" LF X </dev/null >/dev/null) || status=$?
    if [ "$status" -eq 0 ]; then
      converted=$((converted + 1))
      cmp -s "$scratch/X.CVT" "$folder/corpus/converted/$name" ||
        fail "tagshift-batch and tagshift convert $name differently"
    else
      refused=$((refused + 1))
      [ ! -e "$folder/corpus/converted/$name" ] ||
        fail "tagshift stops at $name (status $status), tagshift-batch wrote converted/$name"
      [ "$status" -ne 2 ] || translation=$((translation + 1))
    fi
  done
  [ "$(cat "$folder/status")" -eq "$([ "$refused" -eq 0 ] && echo 0 || echo 1)" ] ||
    fail "tagshift-batch on the corpus ended with status $(cat "$folder/status")"
  [[ "$(tail -n 1 "$folder/report")" == "$converted converted"* ]] ||
    fail "tagshift-batch's count line is \"$(tail -n 1 "$folder/report")\", tagshift converts $converted"
  [ "$(grep -cE '^stopped: .*: line [0-9,]+, column [0-9,]+: Ctrl-[FK] .* has no macro$' "$folder/report")" \
    -eq "$translation" ] || fail "tagshift-batch does not name line, column and code of the $translation translation errors"
  echo "check-dist: tagshift-batch converts the $converted corpus files that tagshift converts to its bytes," \
    "and names line, column and code of its $translation translation errors"
}

# Every other download's tagshift-batch against the x86-64 tarball's, on
# the corpus: the same outputs, report and exit status.
check_batch_downloads() {
  local name
  for name in "$@"; do
    diff -r "$check/batch-reference/corpus/converted" "$check/batch-$name/corpus/converted" >/dev/null ||
      fail "$name: tagshift-batch converts the corpus otherwise than the x86-64 tarball's"
    cmp -s "$check/batch-reference/report" "$check/batch-$name/report" ||
      fail "$name: tagshift-batch reports otherwise on the corpus: $(diff "$check/batch-reference/report" "$check/batch-$name/report" | head -n 5)"
    cmp -s "$check/batch-reference/status" "$check/batch-$name/status" ||
      fail "$name: tagshift-batch ends with status $(cat "$check/batch-$name/status") on the corpus"
  done
  echo "check-dist: tagshift-batch of $* converts the corpus as the x86-64 tarball's does"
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
  --launcher="$wine" "$check/windows/tagshift.exe"

# tagshift-batch in every download, the x86-64 tarball's as the reference.
tarball=$check/tagshift-$version-linux
batch_programs=(x86_64 "$tarball-x86_64/bin/tagshift-batch" aarch64 "$tarball-aarch64/bin/tagshift-batch"
  armhf "$tarball-armhf/bin/tagshift-batch" amd64.deb "$check/deb-amd64/usr/bin/tagshift-batch"
  arm64.deb "$check/deb-arm64/usr/bin/tagshift-batch" armhf.deb "$check/deb-armhf/usr/bin/tagshift-batch")
for ((i = 0; i < ${#batch_programs[@]}; i += 2)); do
  check_batch_answers "${batch_programs[i]}" "${batch_programs[i + 1]}"
done
check_batch_answers windows "$wine" "$check/windows/tagshift-batch.exe"
echo "check-dist: tagshift-batch --version and --help answer in all seven programs"
if [ -d "$corpus" ]; then
  batch_corpus reference "$tarball-x86_64/bin/tagshift-batch"
  check_batch_reference "$tarball-x86_64/bin"
  for ((i = 2; i < ${#batch_programs[@]}; i += 2)); do
    batch_corpus "${batch_programs[i]}" "${batch_programs[i + 1]}"
  done
  batch_corpus windows "$wine" "$check/windows/tagshift-batch.exe"
  check_batch_downloads aarch64 armhf amd64.deb arm64.deb armhf.deb windows
else
  echo "check-dist: no corpus in $corpus: tagshift-batch converts no corpus"
fi
wine_server stop
trap - EXIT
rm -rf "$check"
echo "check-dist: the release in $dist is complete"
