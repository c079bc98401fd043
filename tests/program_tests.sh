#!/usr/bin/env bash
# Program-level checks of the digest dump and the benchmark.
#   program_tests.sh dump_golden <dump program> <expected output file>
#   program_tests.sh write_failure <program> [args...]
#   program_tests.sh bench_output <bench program>
# Exit 0 on success, 77 when the check cannot run on this machine.
set -uo pipefail
mode=$1; shift
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A build for newer processors refuses to start on this one with one line
# naming what it lacks: the check cannot run here.
skip_if_refused() {
  if grep -q ': this processor lacks ' "$1"; then echo "skipped: $(cat "$1")"; exit 77; fi
}

case $mode in
dump_golden)
  prog=$1 golden=$2
  "$prog" >"$tmp/out" 2>"$tmp/err"; rc=$?
  skip_if_refused "$tmp/err"
  [ $rc -eq 0 ] || fail "exit status $rc"
  [ -s "$tmp/err" ] && fail "wrote to standard error: $(head -c 200 "$tmp/err")"
  diff -u "$golden" "$tmp/out" | head -20
  cmp -s "$golden" "$tmp/out" || fail "output differs from $golden"
  echo "103 lines as expected" ;;

write_failure)
  # Standard output on a full device: the program must not report success.
  [ -w /dev/full ] || { echo "skipped: no /dev/full here"; exit 77; }
  "$@" >/dev/full 2>"$tmp/err"; rc=$?
  skip_if_refused "$tmp/err"
  [ $rc -eq 2 ] || fail "exit status $rc with standard output on /dev/full, expected 2"
  echo "exit status 2 on a full device" ;;

bench_output)
  prog=$1
  header='impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte'
  # No rounds: the header alone, and success.
  "$prog" lbl 0 >"$tmp/zero" 2>"$tmp/err"; rc=$?
  skip_if_refused "$tmp/err"
  [ $rc -eq 0 ] || fail "rounds 0: exit status $rc"
  [ "$(cat "$tmp/zero")" = "$header" ] || fail "rounds 0: $(cat "$tmp/zero")"
  # Target 0: the first batch meets the threshold, so every row has reps 1;
  # the label is printed unchanged even with commas in it.
  "$prog" 'a,b' 2 0 >"$tmp/rows"; rc=$?
  [ $rc -eq 0 ] || fail "target 0: exit status $rc"
  expected=$(for s in 32 128 512 1024 4096 8192 16384 65536; do for r in 1 2; do echo "a,b,$s,$r,1"; done; done)
  got=$(tail -n +2 "$tmp/rows" | cut -d, -f1-5)
  [ "$got" = "$expected" ] || fail "target 0 rows: $got"
  tail -n +2 "$tmp/rows" | grep -qvE '^a,b,[0-9]+,[0-9]+,1,[0-9]+\.[0-9]{4},[0-9]+$' && fail "row format: $(cat "$tmp/rows")"
  # Defaults: label impl, 3 rounds per size, 25 lines.
  "$prog" >"$tmp/default"; rc=$?
  [ $rc -eq 0 ] || fail "defaults: exit status $rc"
  expected=$(for s in 32 128 512 1024 4096 8192 16384 65536; do for r in 1 2 3; do echo "impl,$s,$r"; done; done)
  [ "$(tail -n +2 "$tmp/default" | cut -d, -f1-3)" = "$expected" ] || fail "defaults: $(cat "$tmp/default")"
  [ "$(head -1 "$tmp/default")" = "$header" ] || fail "defaults: header"
  echo "benchmark output as expected" ;;
*) fail "unknown mode $mode" ;;
esac
