# The board benchmark, `bash bench/compare.sh --batch [--quick]`, sourced
# by compare.sh after its build (root, build, work, tools, tagshift, quick
# and detached come from there):
#
# - 1,000 display files of 4 KiB (tagshift_bench_generate, seeds 1 to
#   1,000) in one folder, converted into converted/ by tagshift-batch in one
#   process, and by the old recipe of one tagshift run per file
#   (bench/one_run_per_file.sh); both give the same bytes, checked first.
#   hyperfine times both with the output removed before each run; every
#   output of tagshift-batch is flushed to the disk, as it always is.
#
# - tagshift-batch's cost per file, split into reading, conversion, writing,
#   flushing, renaming and the rest. The system calls are counted exactly
#   by strace -c -f, and their time taken from strace -c -f -w (each call's
#   latency, entry to exit). Tracing adds a fixed cost to every call, large
#   beside a 512-byte read from the page cache, so that cost is measured
#   first (the latency of 1-byte reads of /dev/zero and writes to
#   /dev/null, which do next to nothing) and taken off each call. The
#   conversion is the user CPU time of the untraced runs (hyperfine's
#   mean), which also holds the little the program does besides converting
#   (names, the report). The flush, the one call that waits for the disk,
#   is their median wall time less all the other parts: tracing slows that
#   wait as well, by as much as the machine's load, so its traced latency
#   is shown beside it only. "the rest" is every other call: opening,
#   listing, closing, making the temporary file.
# shellcheck shell=bash disable=SC2154 # the variables of compare.sh

count=1000
runs=10
[ "$quick" -eq 1 ] && runs=3
batch_program="$build/tagshift-batch"
if [ ! -x "$batch_program" ]; then
  echo "compare.sh: $batch_program was not built" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work/screens"
cd "$work" || exit 1
for ((i = 1; i <= count; i++)); do
  "$tools/tagshift_bench_generate" 4K "$i" "$(printf 'screens/SCREEN%04d.ANS' "$i")"
done
fresh() { rm -rf screens/converted screens/failed.txt screens/tagshift.log; }

# ---- both ways give the same bytes, and every file converts

detached bash "$root/bench/one_run_per_file.sh" "$tagshift" screens </dev/null >/dev/null
if [ -s screens/failed.txt ]; then
  echo "compare.sh: the one-run-per-file recipe failed on: $(head -n 3 screens/failed.txt)" >&2
  exit 1
fi
mv screens/converted loop-converted
fresh
detached "$batch_program" screens </dev/null >batch-report.txt
if [ "$(tail -n 1 batch-report.txt | tr -d ,)" != "$count converted" ]; then
  echo "compare.sh: tagshift-batch ended with: $(tail -n 1 batch-report.txt)" >&2
  exit 1
fi
if ! diff -r loop-converted screens/converted >/dev/null; then
  echo "compare.sh: tagshift-batch and one tagshift run per file differ" >&2
  exit 1
fi
rm -rf loop-converted
fresh
echo "tagshift-batch and one tagshift run per file give the same $count files." >&2

# ---- timing

echo "Timing; this takes a minute or two." >&2
LC_ALL=C detached hyperfine -N --style basic --warmup 1 --runs "$runs" \
  --prepare "rm -rf screens/converted screens/failed.txt screens/tagshift.log" \
  --export-json batch.json \
  -n tagshift-batch "$batch_program screens" \
  -n 'one tagshift run per file' "bash $root/bench/one_run_per_file.sh $tagshift screens" \
  >batch.hyperfine.log 2>&1 </dev/null

# ---- tagshift-batch's cost per file

# The latency that tracing adds to a call that does next to nothing.
strace -f -c -w -o floor.strace dd if=/dev/zero of=/dev/null bs=1 count=20000 status=none
# Three traced runs; the middle one (by its total) is taken.
for i in 1 2 3; do
  fresh
  strace -f -c -w -o "latency.$i" "$batch_program" screens >/dev/null
done
fresh

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1)," \
  "the files on $(df -T . | awk 'NR == 2 { print $2 }')"
echo
perl - "$count" <<'EOF'
use strict;
use warnings;
use JSON::PP;

my $count = shift;
my (%median, %user, %system);
{
  local $/;
  open(my $in, '<', 'batch.json') or die "batch.json: $!\n";
  for my $result (@{decode_json(<$in>)->{results}}) {
    $median{$result->{command}} = $result->{median};
    $user{$result->{command}} = $result->{user};
    $system{$result->{command}} = $result->{system};
  }
}
my $batch = $median{'tagshift-batch'};
my $loop = $median{'one tagshift run per file'};
printf "| %-26s | %9s | %12s | %16s |\n", 'way', 'median', 'per file', 'x tagshift-batch';
print "|----------------------------|----------:|-------------:|-----------------:|\n";
for my $way ('tagshift-batch', 'one tagshift run per file') {
  printf "| %-26s | %7.3f s | %9.1f us | %16.2f |\n", $way, $median{$way},
    $median{$way} / $count * 1e6, $median{$way} / $batch;
}
printf "\nGoal: one run per file at least 10 times as long as tagshift-batch: %.1f (%s)\n",
  $loop / $batch, $loop / $batch >= 10 ? 'met' : 'missed';

# strace -c: "% time, seconds, usecs/call, calls, [errors], syscall".
sub syscalls {
  my ($file) = @_;
  my %calls;
  open(my $in, '<', $file) or die "$file: $!\n";
  while (<$in>) {
    my @field = split;
    next unless @field >= 5 && $field[0] =~ /^[\d.]+$/ && $field[-1] ne 'total';
    $calls{$field[-1]} = {seconds => $field[1], calls => $field[3]};
  }
  return \%calls;
}
my $floor_calls = syscalls('floor.strace');
my $floor = ($floor_calls->{read}{seconds} + $floor_calls->{write}{seconds})
  / ($floor_calls->{read}{calls} + $floor_calls->{write}{calls});

my $total = sub { my $c = shift; my $s = 0; $s += $_->{seconds} for values %$c; $s };
my @traced = sort { $total->($a) <=> $total->($b) } map { syscalls("latency.$_") } 1 .. 3;
my $calls = $traced[1];
my ($wall, $user, $system) = map { $_->{'tagshift-batch'} } \%median, \%user, \%system;

my %part_of = (
  (map { $_ => 'reading' } qw(read pread64 readv preadv)),
  (map { $_ => 'writing' } qw(write pwrite64 writev pwritev)),
  (map { $_ => 'flushing' } qw(fsync fdatasync)),
  (map { $_ => 'renaming' } qw(rename renameat renameat2)),
);
my (%seconds, %calls, %names);
for my $syscall (sort keys %$calls) {
  my $part = $part_of{$syscall} // 'the rest';
  $calls{$part} += $calls->{$syscall}{calls};
  my $own = $calls->{$syscall}{seconds} - $floor * $calls->{$syscall}{calls};
  $seconds{$part} += $own > 0 ? $own : 0;
  push @{$names{$part}}, $syscall;
}
# The flush is what the untraced run's wall time leaves: tracing slows the
# wait for the disk too, and by as much as the load on the machine.
my $traced_flush = $seconds{flushing} // 0;
$seconds{conversion} = $user;
my $known = 0;
$known += $seconds{$_} // 0 for 'reading', 'conversion', 'writing', 'renaming', 'the rest';
$seconds{flushing} = $wall - $known;

printf "\ntagshift-batch per file (%d files; untraced: %.1f us wall, %.1f us user, %.1f us system;\n"
  . "tracing adds %.1f us to each call, taken off):\n\n", $count, $wall / $count * 1e6,
  $user / $count * 1e6, $system / $count * 1e6, $floor * 1e6;
printf "| %-11s | %-44s | %8s | %11s |\n", 'part', 'measured as', 'calls', 'us per file';
print "|-------------|----------------------------------------------|---------:|------------:|\n";
my %how = (
  reading => 'latency of ' . join(', ', @{$names{reading} // ['-']}),
  conversion => 'user CPU time, untraced',
  writing => 'latency of ' . join(', ', @{$names{writing} // ['-']}),
  flushing => 'untraced wall time less the other parts',
  renaming => 'latency of ' . join(', ', @{$names{renaming} // ['-']}),
  'the rest' => 'latency of the other calls (openat, close, ...)',
);
for my $part ('reading', 'conversion', 'writing', 'flushing', 'renaming', 'the rest') {
  printf "| %-11s | %-44s | %8s | %11.1f |\n", $part, $how{$part},
    defined $calls{$part} ? sprintf('%.1f', $calls{$part} / $count) : '-',
    $seconds{$part} / $count * 1e6;
}
printf "| %-11s | %-44s | %8s | %11.1f |\n", 'whole', 'untraced wall time (median)', '', $wall / $count * 1e6;
printf "\nUnder strace the flush (%s) took %.1f us per file.\n",
  join(', ', @{$names{flushing} // ['-']}), $traced_flush / $count * 1e6;
EOF
