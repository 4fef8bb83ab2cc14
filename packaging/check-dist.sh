#!/usr/bin/env bash
# Checks the release in DIST (build/dist) as its users get it: what each
# download holds, and that every download's programs convert the corpus as
# the x86-64 tarball's do (the list: docs/releasing.md). Other processors'
# programs run under qemu-user, the .exe files under wine, in $WINEPREFIX
# or a prefix of its own under DIST/../dist-check.
#
#   bash packaging/check-dist.sh [--version-info=VERSION_INFO.exe] DIST [OTHER-PROGRAM...]
#
# VERSION_INFO.exe (the windows workflow's) reads the .exe files' version
# resource; OTHER-PROGRAM (the s390x test build's tagshift) joins the corpus comparison.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "check-dist: $*" >&2 && exit 1; }

version_info=
case "${1:-}" in --version-info=*) version_info=$(realpath "${1#--version-info=}") && shift ;; esac
[ $# -ge 1 ] || fail "usage: $0 [--version-info=VERSION_INFO.exe] DIST [OTHER-PROGRAM...]"
dist=$(realpath "$1") && shift
others=("$@")
version=$(cmake -P "$root/cmake/print-version.cmake" 2>&1)
[[ "$version" =~ ^[0-9]+(\.[0-9]+)+$ ]] || fail "cmake/print-version.cmake says \"$version\", not a version"
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "${debian_version%-*}" = "$version" ] || fail "debian/changelog is at $debian_version, not at version $version"
check=$(dirname "$dist")/dist-check
corpus=$root/../shared/corpus
rm -rf "$check" && mkdir -p "$check"
export WINEPREFIX=${WINEPREFIX:-$check/wineprefix} WINEDEBUG=-all
# The Windows programs are started by wine, once more where wine failed to
# start one at all.
wine=$root/tests/windows/wine_again.sh
tarball=$check/tagshift-$version-linux

# need LABEL FOLDER FILE...: each FILE is in FOLDER.
need() {
  local label=$1 folder=$2 file
  for file in "${@:3}"; do [ -f "$folder/$file" ] || fail "$label holds no $file"; done
}

# Every file the release promises, and no other.
check_sums() {
  local expected actual
  expected=$(printf '%s\n' "tagshift-$version.tar.gz" "tagshift-$version-linux-"{x86_64,aarch64,armhf}.tar.gz \
    "tagshift-$version-windows-x86_64.zip" "tagshift_${debian_version}_"{amd64,arm64,armhf}.deb SHA256SUMS | sort)
  actual=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [ "$expected" = "$actual" ] ||
    fail "the release holds $(tr '\n' ' ' <<<"$actual"), not $(tr '\n' ' ' <<<"$expected")"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
  echo "check-dist: SHA256SUMS holds for all $(($(wc -l <"$dist/SHA256SUMS"))) files"
}

# The notices of a download begin as THIRD-PARTY-NOTICES does and name the
# libraries' packages at the end.
check_notices() {
  cmp -s -n "$(wc -c <"$root/THIRD-PARTY-NOTICES")" "$root/THIRD-PARTY-NOTICES" "$1" || fail "$1 is not THIRD-PARTY-NOTICES"
  grep -q '^Built with' "$1" || fail "$1 names no libraries' packages"
}

check_source() {
  tar -xzf "$dist/tagshift-$version.tar.gz" -C "$check"
  need "the source tarball" "$check/tagshift-$version" LICENSE THIRD-PARTY-NOTICES
  cmp -s "$root/LICENSE" "$check/tagshift-$version/LICENSE" || fail "the source tarball's LICENSE differs"
}

check_tarball() {
  local arch=$1 folder=$tarball-$1 docs=$tarball-$1/share/doc/tagshift program
  tar -xzf "$dist/tagshift-$version-linux-$arch.tar.gz" -C "$check"
  need "tagshift-$version-linux-$arch.tar.gz" "$folder" bin/tagshift bin/tagshift-batch \
    share/man/man1/tagshift{,-batch}.1 share/doc/tagshift/{README.md,LICENSE,THIRD-PARTY-NOTICES}
  cmp -s "$root/LICENSE" "$docs/LICENSE" || fail "$arch: LICENSE differs"
  check_notices "$docs/THIRD-PARTY-NOTICES"
  check_links "$docs/README.md" "$docs" "$folder" "linux-$arch"
  for program in tagshift tagshift-batch; do
    [[ "$(readelf -lW "$folder/bin/$program")" != *'Requesting program interpreter'* ]] ||
      fail "$arch: bin/$program is not static"
  done
  [ "$arch" = x86_64 ] || batch[$arch]=$folder/bin/tagshift-batch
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
    [[ "$path" == "$top"/* && -f "$path" ]] || fail "$label: README.md links to $target, which the download lacks"
  done < <(perl -0777 -ne 's/^```.*?^```//gms; s/`[^`\n]*`//g;
    while (/\]\(([^)\s]+)\)|^ {0,3}\[[^\]]+\]:\s*(\S+)/gm) {
      my $t = $1 // $2; print "$t\n" unless $t =~ /^(#|[a-z][a-z0-9+.-]*:)/i }' "$readme")
  echo "check-dist: $label: the README's $count links to files resolve inside the download"
}

check_zip() {
  local folder=$check/windows file program
  unzip -q "$dist/tagshift-$version-windows-x86_64.zip" -d "$folder"
  need "the zip" "$folder" tagshift.exe tagshift-batch.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt
  # Every line of a Windows text file ends in CR LF.
  ! file=$(cd "$folder" && grep -l $'[^\r]$\|^$' README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt) ||
    fail "${file//$'\n'/, } has lines without CR LF"
  tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$root/LICENSE" || fail "LICENSE.txt differs"
  tr -d '\r' <"$folder/THIRD-PARTY-NOTICES.txt" >"$check/windows-notices"
  check_notices "$check/windows-notices"
  # No time stamp in the PE headers, and no DLL to carry beside them.
  # (grep reads all: with -q it would stop early and fail objdump's pipe.)
  for program in tagshift.exe tagshift-batch.exe; do
    x86_64-w64-mingw32-objdump -p "$folder/$program" |
      grep -c '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' >/dev/null ||
      fail "$program has a time stamp in its PE header"
    sh "$root/tests/windows/check_imports.sh" x86_64-w64-mingw32-objdump "$folder/$program" >/dev/null ||
      fail "$program imports more than Windows' own DLLs"
    [ -z "$version_info" ] ||
      sh "$root/tests/windows/check_version.sh" "$wine" "$version_info" "$folder/$program" "$version" \
        "$(awk -F. '{ printf "%d.%d.0.0", $1, $2 }' <<<"$version")" "tagshift - display file macro converter" \
        "Copyright (c) 2026 the tagshift developers, MIT licence"
  done
  [ -n "$version_info" ] || echo "check-dist: no version_info.exe given: the version resource is not read"
  echo "check-dist: windows-x86_64: tagshift.exe, tagshift-batch.exe, README.txt, LICENSE.txt, notices (CR LF)"
}

check_package() {
  local arch=$1 folder=$check/deb-$1 docs=$check/deb-$1/usr/share/doc/tagshift
  dpkg-deb -x "$dist/tagshift_${debian_version}_$arch.deb" "$folder"
  need "$arch.deb" "$folder" usr/bin/tagshift usr/bin/tagshift-batch usr/share/man/man1/tagshift{,-batch}.1.gz \
    usr/share/doc/tagshift/{copyright,THIRD-PARTY-NOTICES.gz,README.md.gz}
  grep -q '^License: Expat' "$docs/copyright" || fail "$arch.deb: the copyright file names no MIT (Expat) licence"
  # dh_compress packs the README; its links are read from the text.
  gzip -dc "$docs/README.md.gz" >"$check/README-$arch.md"
  check_links "$check/README-$arch.md" "$docs" "$folder" "$arch.deb"
  batch[$arch.deb]=$folder/usr/bin/tagshift-batch
}

# tagshift-batch as started by COMMAND...: --version and --help answer
# with status 0 on standard output.
check_batch_answers() {
  local label=$1 output status=0
  output=$(setsid -w "${@:2}" --version </dev/null 2>&1) || status=$?
  { [ "$status" -eq 0 ] && [ "$(head -n 1 <<<"$output" | tr -d '\r')" = "tagshift-batch $version" ]; } ||
    fail "$label: tagshift-batch --version ends with status $status, saying: $output"
  output=$(setsid -w "${@:2}" --help </dev/null 2>/dev/null) || status=$?
  { [ "$status" -eq 0 ] && [[ "$output" == *--output* && "$output" == *--check* ]]; } ||
    fail "$label: tagshift-batch --help ends with status $status or names no options"
}

# One tagshift-batch run, started by COMMAND..., over a copy of the corpus
# folder, with the current folder as the default: into NAME/converted, its
# report (CR taken out) in NAME/report, its exit status in NAME/status.
# Any NAME but the reference is then held against the x86-64 tarball's:
# the same outputs, report and exit status.
batch_corpus() {
  local name=$1 folder=$check/batch-$1 reference=$check/batch-reference status=0
  mkdir -p "$folder" && cp -R "$corpus" "$folder/corpus"
  (cd "$folder/corpus" && setsid -w "${@:2}" </dev/null >"$folder/report.raw" 2>"$folder/errors") || status=$?
  tr -d '\r' <"$folder/report.raw" >"$folder/report"
  echo "$status" >"$folder/status"
  [ -d "$folder/corpus/converted" ] || fail "$name: tagshift-batch made no converted folder"
  [ -z "$(find "$folder/corpus/converted" -name '.tagshift-*')" ] ||
    fail "$name: tagshift-batch left temporary files in converted"
  [ "$name" != reference ] || return 0
  diff -r "$reference/corpus/converted" "$folder/corpus/converted" >/dev/null ||
    fail "$name: tagshift-batch converts the corpus otherwise than the x86-64 tarball's"
  cmp -s "$reference/report" "$folder/report" ||
    fail "$name: tagshift-batch reports otherwise on the corpus: $(diff "$reference/report" "$folder/report" | head -n 5)"
  cmp -s "$reference/status" "$folder/status" ||
    fail "$name: tagshift-batch ends with status $(cat "$folder/status") on the corpus"
}

# The x86-64 tarball's tagshift-batch against its tagshift: every corpus
# file of the three extensions that tagshift converts has the same bytes in
# converted/, every one that it stops at has no output there, each
# translation error is a "stopped" line naming line, column and code, and
# the count line agrees.
check_batch_reference() {
  local converted=$check/batch-reference/corpus/converted scratch=$check/batch-scratch
  local report=$check/batch-reference/report file name status ok=0 refused=0 translation=0
  mkdir -p "$scratch"
  for file in "$corpus"/*; do
    name=${file##*/} status=0
    [[ "${name,,}" =~ \.(ans|asc|avt)$ ]] || continue
    rm -f "$scratch"/* && cp "$file" "$scratch/X.ANS"
    (cd "$scratch" && setsid -w "$tarball-x86_64/bin/tagshift" LF X </dev/null >/dev/null) || status=$?
    if [ "$status" -eq 0 ]; then
      ok=$((ok + 1))
      cmp -s "$scratch/X.CVT" "$converted/$name" || fail "tagshift-batch and tagshift convert $name differently"
    else
      refused=$((refused + 1))
      [ ! -e "$converted/$name" ] ||
        fail "tagshift stops at $name (status $status), tagshift-batch wrote converted/$name"
      [ "$status" -ne 2 ] || translation=$((translation + 1))
    fi
  done
  [ "$(<"$check/batch-reference/status")" -eq "$((refused > 0))" ] ||
    fail "tagshift-batch on the corpus ended with status $(<"$check/batch-reference/status")"
  [[ "$(tail -n 1 "$report")" == "$ok converted"* ]] ||
    fail "tagshift-batch's count line is \"$(tail -n 1 "$report")\", tagshift converts $ok"
  [ "$(grep -cE '^stopped: .*: line [0-9,]+, column [0-9,]+: Ctrl-[FK] .* has no macro$' "$report")" \
    -eq "$translation" ] || fail "tagshift-batch does not name line, column and code of the $translation translation errors"
  echo "check-dist: tagshift-batch converts the $ok corpus files that tagshift converts to its bytes," \
    "and names line, column and code of its $translation translation errors"
}

# tagshift-batch of each download but the x86-64 tarball, the reference.
declare -A batch
check_sums
check_source
for arch in x86_64 aarch64 armhf; do check_tarball "$arch"; done
# One wineserver for every Windows run, as the windows workflow's tests
# have: a server that goes while the next run starts can fail that run.
wine_server() { sh "$root/tests/windows/wine_server.sh" "$1" "$(command -v wineserver)" "$(command -v wineboot)"; }
wine_server start
trap 'wine_server stop >/dev/null' EXIT
check_zip
for arch in amd64 arm64 armhf; do check_package "$arch"; done

# The x86-64 tarball's program is the reference for all the others.
bash "$root/tests/cross/compare_builds.sh" "$tarball-"{x86_64,aarch64,armhf}/bin/tagshift \
  "$check/deb-"{amd64,arm64,armhf}/usr/bin/tagshift ${others[@]+"${others[@]}"} \
  --launcher="$wine" "$check/windows/tagshift.exe"

check_batch_answers x86_64 "$tarball-x86_64/bin/tagshift-batch"
for name in "${!batch[@]}"; do check_batch_answers "$name" "${batch[$name]}"; done
check_batch_answers windows "$wine" "$check/windows/tagshift-batch.exe"
echo "check-dist: tagshift-batch --version and --help answer in all seven programs"
if [ -d "$corpus" ]; then
  batch_corpus reference "$tarball-x86_64/bin/tagshift-batch"
  check_batch_reference
  for name in "${!batch[@]}"; do batch_corpus "$name" "${batch[$name]}"; done
  batch_corpus windows "$wine" "$check/windows/tagshift-batch.exe"
  echo "check-dist: tagshift-batch of ${!batch[*]} windows converts the corpus as the x86-64 tarball's does"
else
  echo "check-dist: no corpus in $corpus: tagshift-batch converts no corpus"
fi
wine_server stop
trap - EXIT
rm -rf "$check"
echo "check-dist: the release in $dist is complete"
