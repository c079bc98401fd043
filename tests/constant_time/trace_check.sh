#!/usr/bin/env bash
# Runs ct_probe on one implementation under a tracer that reports every
# branch and memory address that depends on a secret, and checks the count.
#   trace_check.sh <memcheck|msan> <probe> <implementation> <expect> <checksum> [<leak source>...]
# expect:
#   clean    zero reports (the constant-time implementations);
#   flagged  at least one (the others, whose table lookups the tracer must
#            see: the control that shows the method works);
#   leak     the probe is linked with hash units built with the injected leak
#            (QUORIX_INJECTED_LEAK in each <leak source>: the mode's, and any
#            in the implementation's own code): every report is at one of
#            their lines, each line is reported, and at least one report
#            comes from the implementation's own code.
# The probe's output, a checksum of every digest and MAC, must be <checksum>
# whatever the implementation and the build.  Exit status 77 (skip) only when
# the processor cannot run the implementation.
set -uo pipefail
tracer=$1 probe=$2 impl=$3 expect=$4 checksum=$5
shift 5
leak_sources=("$@")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $tracer in
memcheck)
    command -v valgrind >/dev/null || { echo "SKIP: valgrind is not installed"; exit 77; }
    valgrind --tool=memcheck --error-limit=no "$probe" "$impl" >"$tmp/out" 2>"$tmp/log"
    rc=$?
    reports=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$tmp/log")
    # The first frame of each report.
    grep -E '^==[0-9]+== +at ' "$tmp/log" >"$tmp/first"
    ;;
msan)
    # Every report, not only the first (the probe is built to recover); an
    # exit status of its own, as MemorySanitizer's default is the skip status.
    MSAN_OPTIONS=halt_on_error=0:exitcode=66 "$probe" "$impl" >"$tmp/out" 2>"$tmp/log"
    rc=$?
    reports=$(grep -c 'WARNING: MemorySanitizer' "$tmp/log")
    grep -E '^ +#0 ' "$tmp/log" >"$tmp/first"
    # The sanitizer's status at exit after reports it recovered from.
    [ $rc -eq 66 ] && [ "$reports" -gt 0 ] && rc=0
    ;;
*)
    echo "usage: trace_check.sh <memcheck|msan> <probe> <implementation> <expect> <checksum> [<leak source>...]"
    exit 2
    ;;
esac

if [ $rc -eq 77 ]; then
    echo "SKIP: $(grep -m1 '^ct_probe:' "$tmp/log")"
    exit 77
fi
[ $rc -eq 0 ] || { tail -40 "$tmp/log"; echo "FAIL: the probe exited with status $rc"; exit 1; }
[ -n "$reports" ] || { tail -20 "$tmp/log"; echo "FAIL: no report count in the tracer's log"; exit 1; }
got=$(cat "$tmp/out")
[ "$got" = "$checksum" ] || { echo "FAIL: checksum $got, expected $checksum"; exit 1; }
echo "$impl under $tracer: $reports reports"

case $expect in
clean)
    [ "$reports" -eq 0 ] || { head -60 "$tmp/log"; echo "FAIL: a secret decides a branch or an address"; exit 1; }
    ;;
flagged)
    [ "$reports" -gt 0 ] || { echo "FAIL: the control was not flagged"; exit 1; }
    ;;
leak)
    [ "${#leak_sources[@]}" -gt 0 ] || { echo "FAIL: no leak source given"; exit 1; }
    places=()
    for source in "${leak_sources[@]}"; do
        line=$(awk '/QUORIX_INJECTED_LEAK\(/ && !/define/ {print NR; exit}' "$source")
        file=$(basename "$source")
        [ -n "$line" ] || { echo "FAIL: no injected leak in $source"; exit 1; }
        grep -E "$file:$line[:)]" "$tmp/first" >/dev/null ||
            { sed -n 1,40p "$tmp/log"; echo "FAIL: the injected leak at $file:$line was not reported"; exit 1; }
        places+=("$file:$line")
    done
    pattern=$(IFS='|'; echo "${places[*]}")
    elsewhere=$(grep -v -E "($pattern)[:)]" "$tmp/first")
    [ -z "$elsewhere" ] || { echo "$elsewhere"; echo "FAIL: reports beside the injected leaks"; exit 1; }
    grep "quorix::$impl::" "$tmp/log" >/dev/null ||
        { sed -n 1,40p "$tmp/log"; echo "FAIL: no report from $impl's own code"; exit 1; }
    echo "all at the injected leaks: ${places[*]}"
    ;;
esac
