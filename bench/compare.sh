#!/usr/bin/env bash
# Times whole runs of `tagshift LF` against the floors and the tools an
# operator would use instead, on the same files in one run:
#   dd bs=512   copies the file through 512-byte reads and writes, the floor
#               that the converter's 512-byte buffers set;
#   cat         copies the file, the floor of the machine;
#   sed, perl   the same macro table as a sed script and as a perl script
#               with a hash, both generated from the program's own table.
# Prints the median wall time of each, its ratio to tagshift, and the median
# peak RSS.
#
# Beside them, "same calls" is the converter's own 512-byte reads and writes
# with no work between them (bench/same_calls.cpp): the floor of any
# conversion under the buffer rules, whose output is larger than its input.
# Then the micro-benchmarks run.
#
# Usage: bench/compare.sh [--quick | --check | --batch [--quick]]
#   --quick   fewer runs, for a look rather than a figure
#   --check   only build, generate and check that the scripts give the
#             converter's bytes; no timing
#   --batch   a board instead: 1,000 generated files of 4 KiB converted by
#             tagshift-batch in one process against the old recipe of one
#             tagshift run per file (bench/one_run_per_file.sh), both with
#             hyperfine, and tagshift-batch's cost per file split into
#             reading, conversion, writing, flushing and renaming (see
#             batch_costs below); needs strace too
# Configures and builds the `bench` preset (build/bench) and works in the
# folder compare/ under build/bench, or under $TAGSHIFT_BENCH_DIR when that is
# set (a disk rather than a tmpfs gives the figures a user sees); that folder
# is emptied first.
#
# Where the scripts' line rules differ from the converter's: they read lines
# up to LF, so they agree with it on files of CR LF lines, which is what the
# generated files are and what is checked before timing. They differ on lone
# CR or LF line ends, on a last line without a line end (the converter ends
# it with CR LF), on an empty file (the converter reports run-time error 62)
# and on a code the table lacks (sed leaves it; perl stops with status 2, as
# the converter does, with the lines before it written).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
work="${TAGSHIFT_BENCH_DIR:-$build}/compare"
corpus="$root/../shared/corpus"
seed=1
quick=0
check_only=0
batch=0
for argument in "$@"; do
  case $argument in
    --quick) quick=1 ;;
    --check) check_only=1 ;;
    --batch) batch=1 ;;
    *)
      echo "usage: bench/compare.sh [--quick | --check | --batch [--quick]]" >&2
      exit 1
      ;;
  esac
done

# ---- what the run needs

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
perl -MJSON::PP -e 1 2>/dev/null || missing+=(perl)
command -v setsid >/dev/null && command -v setarch >/dev/null || missing+=(util-linux)
if [ $check_only -eq 0 ]; then
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
fi
[ $batch -eq 0 ] || command -v strace >/dev/null || missing+=(strace)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare.sh needs: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$root/build"
(cd "$root" && cmake --workflow --preset bench) >"$build.log" 2>&1 || {
  cat "$build.log" >&2
  exit 1
}
tagshift="$build/tagshift"
tools="$build/bench"

# Without a controlling terminal, as in a batch job: the converter then has
# no terminal to clear, and the screen of whoever runs this stays readable.
detached() { setsid -w "$@"; }

if [ $batch -eq 1 ]; then
  # shellcheck source=bench/batch.sh
  . "$root/bench/batch.sh"
  exit 0
fi

# ---- the files

rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$tools/tagshift_bench_generate" 4K "$seed" K4.ANS
"$tools/tagshift_bench_generate" 1M "$seed" M1.ANS
"$tools/tagshift_bench_generate" 64M "$seed" M64.ANS
"$tools/tagshift_bench_scripts" sed LF >macros.sed
"$tools/tagshift_bench_scripts" perl LF >macros.pl

# The real files, under names the converter takes, one run of each tool per
# file in a row.
corpus_files=()
if [ -d "$corpus" ]; then
  mkdir corpus
  n=0
  for f in "$corpus"/*; do
    case $f in *.md) continue ;; esac
    n=$((n + 1))
    name=$(printf 'C%02d' "$n")
    cp "$f" "corpus/$name.ANS"
    corpus_files+=("$name")
  done
  cat >corpus/all.sh <<EOF
# Converts every real file with one tool: sh all.sh TOOL
for name in ${corpus_files[*]}; do
  case \$1 in
    tagshift) "$tagshift" LF \$name ;;
    dd) dd if=\$name.ANS of=\$name.out bs=512 status=none ;;
    cat) cat \$name.ANS >\$name.out ;;
    sed) LC_ALL=C sed -f ../macros.sed \$name.ANS >\$name.out ;;
    perl) perl ../macros.pl \$name.ANS >\$name.out 2>/dev/null ;;
  esac
done
true
EOF
fi

# ---- the scripts must do what the converter does

for name in K4 M1 M64; do
  detached "$tagshift" LF "$name" </dev/null >/dev/null
  LC_ALL=C sed -f macros.sed "$name.ANS" >"$name.sed"
  perl macros.pl "$name.ANS" >"$name.pl"
  for other in sed pl; do
    if ! cmp -s "$name.CVT" "$name.$other"; then
      echo "compare.sh: the $other script and tagshift differ on $name.ANS" >&2
      exit 1
    fi
  done
  stat -c %s "$name.CVT" >"$name.size"
  rm -f "$name.CVT" "$name.sed" "$name.pl"
done
echo "The sed and perl scripts give tagshift's bytes on the generated files." >&2
agreeing=0
if [ ${#corpus_files[@]} -gt 0 ]; then
  (
    cd corpus
    for name in "${corpus_files[@]}"; do
      detached "$tagshift" LF "$name" </dev/null >/dev/null || true
      LC_ALL=C sed -f ../macros.sed "$name.ANS" >"$name.sed"
      perl ../macros.pl "$name.ANS" >"$name.pl" 2>/dev/null || true
      if [ -f "$name.CVT" ] && cmp -s "$name.CVT" "$name.sed" && cmp -s "$name.CVT" "$name.pl"; then
        echo "$name"
      fi
      rm -f "$name.CVT" "$name.sed" "$name.pl"
    done
  ) >corpus-agreeing.txt
  agreeing=$(wc -l <corpus-agreeing.txt)
  echo "They agree with it on $agreeing of the ${#corpus_files[@]} real files." >&2
fi
[ $check_only -eq 1 ] && exit 0

# ---- timing

runs_for() {
  local factor=1
  [ $quick -eq 1 ] && factor=5
  case $1 in
    K4) echo $((300 / factor)) ;;
    M1) echo $((60 / factor)) ;;
    M64) echo $((10 / factor < 3 ? 3 : 10 / factor)) ;;
    corpus) echo $((20 / factor)) ;;
  esac
}

# hyperfine starts each command itself (no shell); every tool writes a file,
# and the file of the run before is removed first, outside the timing.
time_file() {
  local name=$1 runs converted
  runs=$(runs_for "$name")
  converted=$(cat "$name.size")
  LC_ALL=C detached hyperfine -N --style basic --warmup 3 --runs "$runs" \
    --prepare "rm -f $name.CVT out.bin" --output=./out.bin \
    --export-json "$name.json" \
    -n tagshift "$tagshift LF $name" \
    -n 'same calls' "$tools/tagshift_bench_same_calls $name.ANS out.bin $converted" \
    -n 'dd bs=512' "dd if=$name.ANS of=out.bin bs=512 status=none" \
    -n cat "cat $name.ANS" \
    -n sed "sed -f macros.sed $name.ANS" \
    -n perl "perl macros.pl $name.ANS" >"$name.hyperfine.log" 2>&1 </dev/null
}

time_corpus() {
  local runs
  runs=$(runs_for corpus)
  (
    cd corpus
    LC_ALL=C detached hyperfine -N --style basic --warmup 2 --runs "$runs" \
      --export-json ../corpus.json \
      -n tagshift "sh all.sh tagshift" -n 'dd bs=512' "sh all.sh dd" \
      -n cat "sh all.sh cat" -n sed "sh all.sh sed" -n perl "sh all.sh perl" \
      >../corpus.hyperfine.log 2>&1 </dev/null
  )
}

# Median peak RSS in KiB of five runs, from /usr/bin/time -v, with address
# randomisation off (setarch -R): with it on, the pages mapped around each
# page fault vary with where a binary lands, by a tenth from run to run.
peak_rss() {
  local name=$1 tool=$2 i
  local measure=(/usr/bin/time -v -o rss.txt)
  # Where the system forbids it (some containers), with randomisation on.
  setarch -R true 2>/dev/null && measure=(setarch -R "${measure[@]}")
  for i in 1 2 3 4 5; do
    rm -f "$name.CVT" out.bin
    case $tool in
      tagshift) detached "${measure[@]}" "$tagshift" LF "$name" </dev/null >out.bin ;;
      'same calls')
        "${measure[@]}" "$tools/tagshift_bench_same_calls" "$name.ANS" out.bin "$(cat "$name.size")"
        ;;
      'dd bs=512') "${measure[@]}" dd if="$name.ANS" of=out.bin bs=512 status=none ;;
      cat) "${measure[@]}" cat "$name.ANS" >out.bin ;;
      sed) LC_ALL=C "${measure[@]}" sed -f macros.sed "$name.ANS" >out.bin ;;
      perl) "${measure[@]}" perl macros.pl "$name.ANS" >out.bin ;;
    esac
    sed -n 's/.*Maximum resident set size (kbytes): //p' rss.txt
  done | sort -n | sed -n 3p
}

echo "Timing; this takes a few minutes." >&2
for name in K4 M1 M64; do
  time_file "$name"
  for tool in tagshift 'same calls' 'dd bs=512' cat sed perl; do
    printf '%s\t%s\t%s\n' "$name" "$tool" "$(peak_rss "$name" "$tool")"
  done
done >rss.tsv
[ ${#corpus_files[@]} -gt 0 ] && time_corpus
rm -f out.bin rss.txt ./*.CVT

# ---- the table

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
echo
perl - "$agreeing" "${#corpus_files[@]}" <<'EOF'
use strict;
use warnings;
use JSON::PP;
use List::Util qw(max min);

my ($agreeing, $corpus_count) = @ARGV;
my @files = qw(K4 M1 M64 corpus);
my %label = (K4 => '4 KiB', M1 => '1 MiB', M64 => '64 MiB',
             corpus => "corpus, $corpus_count files");
my @tools = ('tagshift', 'same calls', 'dd bs=512', 'cat', 'sed', 'perl');
my (%median, %rss);

open(my $tsv, '<', 'rss.tsv') or die "rss.tsv: $!\n";
while (<$tsv>) {
  chomp;
  my ($name, $tool, $kib) = split /\t/;
  $rss{$name}{$tool} = $kib;
}
for my $name (@files) {
  next unless -f "$name.json";
  local $/;
  open(my $in, '<', "$name.json") or die "$name.json: $!\n";
  for my $result (@{decode_json(<$in>)->{results}}) {
    $median{$name}{$result->{command}} = $result->{median};
  }
}

sub duration {
  my $seconds = shift;
  return sprintf('%.2f s', $seconds) if $seconds >= 1;
  return sprintf('%.1f ms', $seconds * 1000) if $seconds >= 0.01;
  return sprintf('%.2f ms', $seconds * 1000);
}

my $format = "| %-17s | %-10s | %9s | %10s | %9s |\n";
printf $format, 'file', 'tool', 'median', 'x tagshift', 'peak RSS';
print "|-------------------|------------|----------:|-----------:|----------:|\n";
for my $name (@files) {
  next unless $median{$name};
  my $base = $median{$name}{tagshift};
  for my $tool (@tools) {
    my $seconds = $median{$name}{$tool};
    next unless defined $seconds;
    my $kib = $rss{$name}{$tool};
    printf $format, $label{$name}, $tool, duration($seconds),
      sprintf('%.2f', $seconds / $base), defined $kib ? "$kib KiB" : '-';
  }
}

my %m = %median;
my @sizes = qw(K4 M1 M64);
my @own = map { $rss{$_}{tagshift} } @sizes;
my $flat = max(@own) / min(@own);
my $to_cat = max(map { $rss{$_}{tagshift} / $rss{$_}{cat} } @sizes);
my $to_dd = $m{M64}{tagshift} / $m{M64}{'dd bs=512'};
my $perl = $m{M64}{perl} / $m{M64}{tagshift};
my $start = $m{K4}{tagshift} / $m{K4}{cat};
sub verdict { return $_[0] ? 'met' : 'missed' }
print "\nTargets:\n";
printf "  64 MiB, tagshift / dd bs=512:     %.2f (at most 1.20: %s)\n", $to_dd,
  verdict($to_dd <= 1.2);
printf "  64 MiB, perl / tagshift:          %.2f (at least 4: %s)\n", $perl, verdict($perl >= 4);
printf "  4 KiB, tagshift / cat:            %.2f (at most 1.50: %s)\n", $start,
  verdict($start <= 1.5);
printf "  peak RSS, largest / smallest:     %.2f (at most 1.10: %s)\n", $flat,
  verdict($flat <= 1.1);
printf "  peak RSS, tagshift / cat:         %.2f (at most 1.25: %s)\n", $to_cat,
  verdict($to_cat <= 1.25);
printf "  64 MiB, same calls / dd bs=512:   %.2f (the floor under the buffer rules)\n",
  $m{M64}{'same calls'} / $m{M64}{'dd bs=512'};
printf "  64 MiB, tagshift / same calls:    %.2f\n", $m{M64}{tagshift} / $m{M64}{'same calls'};
print "\nThe sed and perl scripts gave tagshift's bytes on the generated files";
print " and on $agreeing of the $corpus_count real files (the others have LF or lone CR",
  " line ends, or codes the table lacks)" if $corpus_count > 0;
print ".\n";
EOF

# ---- the micro-benchmarks

echo
repetitions=5
[ $quick -eq 1 ] && repetitions=2
"$tools/tagshift_micro_benchmarks" --benchmark_repetitions=$repetitions \
  --benchmark_report_aggregates_only=true --benchmark_format=json >micro.json 2>/dev/null
perl - "$repetitions" <<'EOF'
use strict;
use warnings;
use JSON::PP;

my $repetitions = shift;
my $report = do { local $/; open(my $in, '<', 'micro.json') or die "micro.json: $!\n"; decode_json(<$in>) };
print "Micro-benchmarks, bytes of source per second (median of $repetitions):\n";
for my $run (@{$report->{benchmarks}}) {
  next unless ($run->{aggregate_name} // '') eq 'median';
  my $name = $run->{run_name};
  $name =~ s{/short:0$}{, long form};
  $name =~ s{/short:1$}{, short form};
  printf "  %-50s %6.2f GB/s\n", $name, $run->{bytes_per_second} / 1e9;
}
EOF
