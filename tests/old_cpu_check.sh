#!/usr/bin/env bash
# Programs built for newer processors must refuse to start on a processor
# that lacks what they need: one line on standard error naming what is
# missing, nothing on standard output, and their failure status (2 for the
# digest dump and the benchmark, 1 for the KAT generator) instead of dying on
# an illegal instruction somewhere in the middle.  Older processors are
# emulated with qemu-user; a model with every feature shows that the check
# lets a capable processor through.
#   old_cpu_check.sh <capable model> <dump program> <bench program> <kat program> [<model>|<missing>...]
# What each implementation's programs need is the implementation's own entry
# (its hash units) plus its row in the CMake matrix (its programs' code); the
# row names the emulated models that lack it, each with the first feature it
# lacks as the message names it, and a model that runs the programs.
# qemu-user emulates no AVX-512, so the AVX-512 builds are only refused here
# ("none" for the capable model); the native tests run them on a capable
# processor.
# Exit 0 on success, 1 on failure, 77 (skip) without qemu-x86_64.
set -uo pipefail
capable=$1
dump=$(realpath "$2") bench=$(realpath "$3") kat=$(realpath "$4")
shift 4
models=("$@")
[ "$capable" = none ] && capable=

qemu=$(command -v qemu-x86_64) || {
    echo "SKIP: qemu-x86_64 is not installed (Debian package qemu-user)"
    exit 77
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run <cpu model> <program> [args...]: output in $tmp/out and $tmp/err, status in $rc.
# TCG's notes about features it cannot emulate are not the program's output.
run() {
    local cpu=$1
    shift
    timeout 60 "$qemu" -cpu "$cpu" "$@" >"$tmp/out" 2>"$tmp/raw_err"
    rc=$?
    grep -v '^qemu-x86_64: warning: ' "$tmp/raw_err" >"$tmp/err"
}

# expect_refusal <cpu model> <missing feature as the message names it> <status> <program> [args...]
expect_refusal() {
    local cpu=$1 missing=$2 status=$3 name
    shift 3
    name=$(basename "$1")
    local want="$name: this processor lacks $missing, which this build requires"
    run "$cpu" "$@"
    [ "$rc" -eq "$status" ] || fail "$name on $cpu: exit status $rc, expected $status"
    [ -s "$tmp/out" ] && fail "$name on $cpu: wrote to standard output: $(head -c 200 "$tmp/out")"
    [ "$(cat "$tmp/err")" = "$want" ] ||
        fail "$name on $cpu: standard error was '$(head -c 300 "$tmp/err")', expected '$want'"
    echo "$name on $cpu: status $rc, '$(cat "$tmp/err")'"
}

# Should a check be missing, the benchmark gets 0 rounds and the KAT generator
# runs in a scratch folder with no known suite selected, so that neither runs
# for long under emulation nor writes into the build tree.
cd "$tmp" || exit 1
export QUORIX_KAT_TESTS=none
for model in ${models[@]+"${models[@]}"}; do
    cpu=${model%%|*} missing=${model#*|}
    expect_refusal "$cpu" "$missing" 2 "$dump"
    expect_refusal "$cpu" "$missing" 2 "$bench" x 0
    expect_refusal "$cpu" "$missing" 1 "$kat"
done

if [ -z "$capable" ]; then
    [ "$failures" -eq 0 ] || exit 1
    echo "all checks passed (no emulated model has AVX-512 to run the programs on)"
    exit 0
fi

# A processor with everything the build requires runs the programs normally.
run "$capable" "$dump"
[ "$rc" -eq 0 ] || fail "$(basename "$dump") on $capable: exit status $rc"
[ "$(grep -c '^bits=[0-9]* [0-9a-f]\{192\}$' "$tmp/out")" -eq 103 ] ||
    fail "$(basename "$dump") on $capable: expected 103 digest lines"
[ -s "$tmp/err" ] && fail "$(basename "$dump") on $capable: standard error: $(head -c 200 "$tmp/err")"
run "$capable" "$bench" x 0
[ "$rc" -eq 0 ] || fail "$(basename "$bench") on $capable: exit status $rc"
[ "$(cat "$tmp/out")" = "impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte" ] ||
    fail "$(basename "$bench") on $capable: unexpected output $(head -c 200 "$tmp/out")"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
