#!/usr/bin/env bash
# Program-level checks of the digest dump and the benchmarks, and the help
# of every program.
#   program_tests.sh dump_golden <dump program> <expected output file>
#   program_tests.sh write_failure <program> [args...]
#   program_tests.sh bench_output <bench program>
#   program_tests.sh help <program> <project version> <failure status>
#   program_tests.sh compare_output <bench_compare> <lib_probe> "<library implementations>"
#   program_tests.sh compare_plot <bench_compare> <plot script> <README>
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
  # Arguments other than --help and --version change nothing.
  for args in "" "-h --helpx"; do
    # shellcheck disable=SC2086
    "$prog" $args >"$tmp/out" 2>"$tmp/err"; rc=$?
    skip_if_refused "$tmp/err"
    [ $rc -eq 0 ] || fail "arguments '$args': exit status $rc"
    [ -s "$tmp/err" ] && fail "arguments '$args': wrote to standard error: $(head -c 200 "$tmp/err")"
    diff -u "$golden" "$tmp/out" | sed -n 1,20p
    cmp -s "$golden" "$tmp/out" || fail "arguments '$args': output differs from $golden"
  done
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
  tail -n +2 "$tmp/rows" | grep -vE '^a,b,[0-9]+,[0-9]+,1,[0-9]+\.[0-9]{4},[0-9]+$' && fail "row format: $(cat "$tmp/rows")"
  # Only a first argument --help or --version is special: a label that
  # merely starts like one is a label, and --help as the rounds parses to 0.
  "$prog" --helpful 1 0 >"$tmp/label"; rc=$?
  [ $rc -eq 0 ] || fail "label --helpful: exit status $rc"
  [ "$(tail -n +2 "$tmp/label" | cut -d, -f1 | sort -u)" = "--helpful" ] || fail "label --helpful: $(cat "$tmp/label")"
  [ "$(wc -l <"$tmp/label")" -eq 9 ] || fail "label --helpful: $(wc -l <"$tmp/label") lines, expected 9"
  "$prog" lbl --help 0 >"$tmp/rounds"; rc=$?
  [ $rc -eq 0 ] && [ "$(cat "$tmp/rounds")" = "$header" ] || fail "rounds --help: status $rc, $(cat "$tmp/rounds")"
  # Defaults: label impl, 3 rounds per size, 25 lines.
  "$prog" >"$tmp/default"; rc=$?
  [ $rc -eq 0 ] || fail "defaults: exit status $rc"
  expected=$(for s in 32 128 512 1024 4096 8192 16384 65536; do for r in 1 2 3; do echo "impl,$s,$r"; done; done)
  [ "$(tail -n +2 "$tmp/default" | cut -d, -f1-3)" = "$expected" ] || fail "defaults: $(cat "$tmp/default")"
  [ "$(head -1 "$tmp/default")" = "$header" ] || fail "defaults: header"
  echo "benchmark output as expected" ;;
help)
  # --help and --version as the first argument: the answer on standard
  # output, status 0, nothing else done (run in an empty folder, which stays
  # empty: the KAT generator would otherwise start writing output/).
  prog=$1 version=$2 failure=$3 name=$(basename "$1")
  mkdir "$tmp/work" && cd "$tmp/work" || fail "cannot make a working folder"
  env -u QUORIX_KAT_TESTS "$prog" --help >"$tmp/out" 2>"$tmp/err"; rc=$?
  [ $rc -eq 0 ] || fail "--help: exit status $rc"
  [ -s "$tmp/err" ] && fail "--help: standard error $(head -c 200 "$tmp/err")"
  [ "$(head -2 "$tmp/out")" = "$(printf 'Usage: %s%s\n       %s --help | --version' "$name" "$(case $name in
      bench_compare) echo " [--rounds N] [--target-ns NS]" ;; bench_*) echo " [LABEL [ROUNDS [TARGET_NS]]]" ;; esac)" "$name")" ] ||
    fail "--help: usage lines $(head -2 "$tmp/out")"
  [ "$(wc -l <"$tmp/out")" -gt 5 ] || fail "--help: $(wc -l <"$tmp/out") lines"
  grep -q '^Exit status: ' "$tmp/out" || fail "--help does not explain the exit status"
  env -u QUORIX_KAT_TESTS "$prog" --version >"$tmp/out" 2>"$tmp/err"; rc=$?
  [ $rc -eq 0 ] || fail "--version: exit status $rc"
  [ -s "$tmp/err" ] && fail "--version: standard error $(head -c 200 "$tmp/err")"
  # kat_auto goes on with the implementation in use (its own tests check it).
  [ "$(head -1 "$tmp/out")" = "$name (quorix_768) $version" ] || fail "--version: $(cat "$tmp/out")"
  [ "$name" = kat_auto ] || [ "$(wc -l <"$tmp/out")" -eq 1 ] || fail "--version: $(cat "$tmp/out")"
  [ -z "$(ls -A)" ] || fail "--help or --version left $(ls -A) in the working folder"
  # An answer that cannot be written is an error.
  if [ -w /dev/full ]; then
    env -u QUORIX_KAT_TESTS "$prog" --help >/dev/full 2>"$tmp/err"; rc=$?
    [ $rc -eq "$failure" ] || fail "--help on a full device: exit status $rc, expected $failure"
    [ "$(cat "$tmp/err")" = "$name: cannot write to standard output: No space left on device" ] ||
      fail "--help on a full device: $(cat "$tmp/err")"
  fi
  echo "--help and --version answered" ;;
compare_output)
  prog=$1 probe=$2 impls=$3
  peers="sha512 sha3-512 blake2b512 sm3"
  # What the library says this processor runs, asked independently through
  # the probe: a forced implementation it cannot run is not reported.
  expected=
  for impl in $impls; do
    [ "$(QUORIX768_IMPL=$impl "$probe" | cut -d' ' -f1)" = "$impl" ] && expected+="quorix768-$impl "
  done
  # Then the default implementation on 2 and 4 messages per hash_many call.
  default=$(env -u QUORIX768_IMPL "$probe" | cut -d' ' -f1)
  expected+="quorix768-$default-x2 quorix768-$default-x4 $peers"
  "$prog" --help >"$tmp/help"; rc=$?
  [ $rc -eq 0 ] && grep -q '^Usage: bench_compare' "$tmp/help" || fail "--help: status $rc: $(head -2 "$tmp/help")"
  for bad in "--rounds 0" "--rounds 2.5" "--rounds x" "--target-ns -1" "--target-ns nan" "--rounds" "--fast"; do
    # shellcheck disable=SC2086
    "$prog" $bad >"$tmp/out" 2>"$tmp/err"; rc=$?
    [ $rc -eq 2 ] || fail "'$bad': exit status $rc, expected 2"
    [ -s "$tmp/out" ] && fail "'$bad': wrote to standard output"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q '^bench_compare: ' "$tmp/err" || fail "'$bad': message: $(cat "$tmp/err")"
  done
  # Two rounds at target 0 (one call per measurement): per size, per round,
  # every contender once, in the same order each time.
  env -u QUORIX768_IMPL "$prog" --rounds 2 --target-ns 0 >"$tmp/rows" 2>"$tmp/err"; rc=$?
  [ $rc -eq 0 ] || fail "exit status $rc: $(cat "$tmp/err")"
  [ "$(head -1 "$tmp/rows")" = "name,size_bytes,round,reps,ns_per_byte,tsc_per_byte,path" ] || fail "header: $(head -1 "$tmp/rows")"
  want=$(for s in 32 128 512 1024 4096 8192 16384 65536; do for r in 1 2; do
    for n in $expected; do echo "$n,$s,$r,1"; done; done; done)
  got=$(tail -n +2 "$tmp/rows" | cut -d, -f1-4)
  [ "$got" = "$want" ] || fail "rows (expected contenders: $expected): $(diff <(echo "$want") <(echo "$got") | sed -n 1,10p)"
  tail -n +2 "$tmp/rows" | grep -vE '^[a-z0-9-]+,[0-9]+,[0-9]+,1,[0-9]+\.[0-9]{4},[0-9]+\.[0-9]{2},[a-z_]+$' && fail "row format"
  # The last column names what a row times: one implementation's streaming
  # calls, the many-message call, or OpenSSL's EVP calls.
  paths=$(tail -n +2 "$tmp/rows" | awk -F, '{ print $1 " " $NF }' | sort -u |
    awk '{ p = $1 ~ /^quorix768-.*-x[0-9]+$/ ? "hash_many" : $1 ~ /^quorix768-/ ? "streaming" : "evp"
           if ($2 != p) print $1 " is " $2 ", not " p }')
  [ -z "$paths" ] || fail "path column: $paths"
  echo "contenders: $expected" ;;

compare_plot)
  prog=$1 script=$2 readme=$3
  py=/usr/bin/python3
  [ -x "$py" ] || { echo "skipped: no $py"; exit 77; }
  "$prog" --rounds 3 --target-ns 0 >"$tmp/perf.csv" || fail "bench_compare failed"
  names=$(tail -n +2 "$tmp/perf.csv" | cut -d, -f1 | sort -u)
  # The table: a row for every contender, with a figure for each size.
  "$py" "$script" "$tmp/perf.csv" --table "$tmp/table.md" --cpu "Test CPU" || fail "table: script failed"
  grep -q 'Measured on: \*\*Test CPU\*\*.*median of 3 rounds' "$tmp/table.md" || fail "table: no processor line"
  rows=$(grep -cE '^\| [^|]+( \| [0-9.]+){8} \|$' "$tmp/table.md")
  [ "$rows" -eq "$(echo "$names" | wc -l)" ] || fail "table: $rows rows for $(echo $names): $(cat "$tmp/table.md")"
  for n in Quorix_768 SHA-512 SHA3-512 BLAKE2b-512 SM3; do grep -q "^| $n" "$tmp/table.md" || fail "table: no $n"; done
  grep -q '^- \*\*64 KiB messages:\*\*' "$tmp/table.md" || fail "table: no summary"
  grep -q '^- \*\*64 KiB messages, 4 at a time\*\* (`quorix768_hash_many` on `[a-z0-9]*`): .* one message through' \
    "$tmp/table.md" || fail "table: no summary of many messages at a time"
  # The README: only the block between the markers changes, twice over.
  cp "$readme" "$tmp/README.md"
  "$py" "$script" "$tmp/perf.csv" --readme "$tmp/README.md" --cpu "Test CPU" || fail "readme: script failed"
  "$py" "$script" "$tmp/perf.csv" --readme "$tmp/README.md" --cpu "Test CPU" || fail "readme: second run failed"
  strip() { sed '/^<!-- performance table: generated/,/^<!-- end of the generated performance table -->/d' "$1"; }
  [ "$(strip "$readme")" = "$(strip "$tmp/README.md")" ] || fail "readme: changed outside the generated block"
  cmp -s <(sed -n '/^<!-- performance table: generated/,/^<!-- end of the generated/p' "$tmp/README.md") "$tmp/table.md" \
    || fail "readme: block differs from the table"
  # A file that is not bench_compare's output is refused with one line.
  echo "a,b" >"$tmp/bad.csv"
  "$py" "$script" "$tmp/bad.csv" --table "$tmp/bad.md" 2>"$tmp/err" && fail "bad csv accepted"
  [ -e "$tmp/bad.md" ] && fail "bad csv: wrote a table"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "bad csv: message: $(cat "$tmp/err")"
  # The plot, where matplotlib is installed.
  "$py" -c 'import matplotlib' 2>/dev/null || { echo "SKIP (partly): no matplotlib for $py"; exit 77; }
  "$py" "$script" "$tmp/perf.csv" --svg "$tmp/perf.svg" || fail "plot: script failed"
  grep -q '</svg>' "$tmp/perf.svg" || fail "plot: not an SVG"
  for n in $names; do
    case $n in
      quorix768-*-x[0-9]*) impl=${n#quorix768-}; label="Quorix_768 ${impl%-x*}, ${n##*-x} at a time" ;;
      quorix768-*) label="Quorix_768 ${n#quorix768-}" ;;
      *) label= ;;
    esac
    [ -z "$label" ] || grep -q ">$label<" "$tmp/perf.svg" || fail "plot: no line labelled $label"
  done
  echo "table, README block and plot as expected" ;;

*) fail "unknown mode $mode" ;;
esac
