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
#   flushing, renaming and the rest. strace -f -T traces every system call
#   with its latency (entry to exit): reading is opening the source and
#   its reads, writing is making the temporary file (openat with O_CREAT)
#   and its writes, flushing fsync or fdatasync, renaming the rename, the
#   rest every other call (listing, stat, locks, closing). Tracing adds a
#   fixed cost to every call, large beside a 512-byte read from the page
#   cache, so that cost is measured first (the latency of 1-byte reads of
#   /dev/zero and writes to /dev/null, which do next to nothing) and taken
#   off each call. The conversion is the user CPU time of the untraced runs
#   (hyperfine's mean), which also holds the little the program does
#   besides converting (names, the report). Tracing also slows the waits
#   for the disk, by as much as the machine's load, so the traced parts are
#   scaled to sum to the untraced median wall time; the traced figures
#   stand beside them.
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
strace -f -T -o floor.trace dd if=/dev/zero of=/dev/null bs=1 count=20000 status=none
# Three traced runs; the middle one (by its total) is taken.
for i in 1 2 3; do
  fresh
  strace -f -T -o "latency.$i" "$batch_program" screens >/dev/null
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

# strace -T: "[PID] NAME(ARGUMENTS) = RESULT ... <SECONDS>", one line a call.
sub traced_calls {
  my ($file) = @_;
  my @calls;
  open(my $in, '<', $file) or die "$file: $!\n";
  while (<$in>) {
    next unless /^(?:\d+ +)?(\w+)\((.*)\) += .*<([\d.]+)>$/;
    push @calls, {name => $1, arguments => $2, seconds => $3};
  }
  return \@calls;
}
my @floor = grep { $_->{name} eq 'read' || $_->{name} eq 'write' } @{traced_calls('floor.trace')};
my $floor = 0;
$floor += $_->{seconds} for @floor;
$floor /= @floor;

sub part_of {
  my ($call) = @_;
  my $name = $call->{name};
  return $call->{arguments} =~ /O_CREAT/ ? 'writing' : 'reading' if $name =~ /^open/;
  return 'reading' if $name =~ /^p?readv?$/;
  return 'writing' if $name =~ /^p?writev?$/;
  return 'flushing' if $name =~ /^f(?:data)?sync$/;
  return 'renaming' if $name =~ /^rename/;
  return 'the rest';
}
my @runs;
for my $i (1 .. 3) {
  my (%seconds, %calls, %names, $total);
  for my $call (@{traced_calls("latency.$i")}) {
    my $part = part_of($call);
    my $own = $call->{seconds} - $floor;
    $seconds{$part} += $own > 0 ? $own : 0;
    $calls{$part}++;
    $names{$part}{$call->{name}} = 1;
    $total += $own > 0 ? $own : 0;
  }
  push @runs, {seconds => \%seconds, calls => \%calls, names => \%names, total => $total};
}
@runs = sort { $a->{total} <=> $b->{total} } @runs;
my $run = $runs[1];
my ($wall, $user, $system) = map { $_->{'tagshift-batch'} } \%median, \%user, \%system;
my @parts = ('reading', 'writing', 'flushing', 'renaming', 'the rest');
my $traced = 0;
$traced += $run->{seconds}{$_} // 0 for @parts;
my $scale = ($wall - $user) / $traced;

printf "\ntagshift-batch per file (%d files; untraced: %.1f us wall, %.1f us user, %.1f us system;\n"
  . "tracing adds %.1f us to each call, taken off; the traced calls scaled by %.2f to the\n"
  . "untraced wall time):\n\n", $count, $wall / $count * 1e6, $user / $count * 1e6,
  $system / $count * 1e6, $floor * 1e6, $scale;
printf "| %-11s | %-36s | %14s | %11s | %11s |\n", 'part', 'system calls', 'calls per file',
  'us per file', 'traced us';
print "|-------------|--------------------------------------|---------------:|------------:|------------:|\n";
for my $part ('reading', 'conversion', 'writing', 'flushing', 'renaming', 'the rest') {
  if ($part eq 'conversion') {
    printf "| %-11s | %-36s | %14s | %11.1f | %11s |\n", $part, '- (user CPU time, untraced)', '-',
      $user / $count * 1e6, '-';
    next;
  }
  my $seconds = $run->{seconds}{$part} // 0;
  my $names = join(', ', sort keys %{$run->{names}{$part} // {}}) || '-';
  $names = substr($names, 0, 33) . '...' if length $names > 36;
  printf "| %-11s | %-36s | %14.1f | %11.1f | %11.1f |\n", $part, $names,
    ($run->{calls}{$part} // 0) / $count, $seconds * $scale / $count * 1e6, $seconds / $count * 1e6;
}
printf "| %-11s | %-36s | %14s | %11.1f | %11.1f |\n", 'whole', '', '', $wall / $count * 1e6,
  ($traced + $user) / $count * 1e6;
EOF
