#!/usr/bin/env bash
# Programs built for newer processors must refuse to start on a processor
# that lacks what they need: one line on standard error naming what is
# missing, nothing on standard output, and their failure status (2 for the
# digest dump and the benchmark, 1 for the KAT generator) instead of dying on
# an illegal instruction somewhere in the middle.  Older processors are
# emulated with qemu-user's processor models; a model with every feature
# shows that the check lets a capable processor through.
#   old_cpu_check.sh "<emulator>" <capable model> <program>... -- [<model>|<missing>...]
# The emulator is a qemu-user command (the cross builds' emulator, or
# qemu-x86_64 for a native x86-64 build), to which "-cpu <model>" is added.
# The programs are an implementation's dump_, bench_ and kat_ programs.
# What each implementation's programs need is the implementation's own entry
# (its hash units) plus its row in the CMake matrix (its programs' code); the
# row names the emulated models that lack it, each with the first feature it
# lacks as the message names it, and a model that runs the programs.
# qemu-user emulates no AVX-512, so the AVX-512 builds are only refused here
# ("none" for the capable model); the native tests run them on a capable
# processor.
# Exit 0 on success, 1 on failure, 77 (skip) without the emulator.
set -uo pipefail
read -r -a emulator <<<"$1"
capable=$2
shift 2
programs=()
while [ "$1" != -- ]; do
    programs+=("$(realpath "$1")")
    shift
done
shift
models=("$@")
[ "$capable" = none ] && capable=

command -v "${emulator[0]}" >/dev/null || {
    echo "SKIP: ${emulator[0]} is not installed (Debian package qemu-user)"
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
    timeout 60 "${emulator[@]}" -cpu "$cpu" "$@" >"$tmp/out" 2>"$tmp/raw_err"
    rc=$?
    grep -v '^qemu-[a-z0-9_]*: warning: ' "$tmp/raw_err" >"$tmp/err"
}

# The status and arguments of a program: should a check be missing, the
# benchmark gets 0 rounds and the KAT generator runs with no suite selected
# (in a scratch folder), so that neither runs for long under emulation nor
# writes into the build tree.
kind() {
    case $(basename "$1") in
    dump_*) status=2 args=() ;;
    bench_*) status=2 args=(x 0) ;;
    kat_*) status=1 args=() ;;
    *) echo "unknown program $1"; exit 1 ;;
    esac
}

# expect_refusal <cpu model> <missing feature as the message names it> <program>
expect_refusal() {
    local cpu=$1 missing=$2 prog=$3 name
    name=$(basename "$prog")
    kind "$prog"
    local want="$name: this processor lacks $missing, which this build requires"
    run "$cpu" "$prog" "${args[@]}"
    [ "$rc" -eq "$status" ] || fail "$name on $cpu: exit status $rc, expected $status"
    [ -s "$tmp/out" ] && fail "$name on $cpu: wrote to standard output: $(head -c 200 "$tmp/out")"
    [ "$(cat "$tmp/err")" = "$want" ] ||
        fail "$name on $cpu: standard error was '$(head -c 300 "$tmp/err")', expected '$want'"
    echo "$name on $cpu: status $rc, '$(cat "$tmp/err")'"
}

cd "$tmp" || exit 1
export QUORIX_KAT_TESTS=
for model in ${models[@]+"${models[@]}"}; do
    cpu=${model%%|*} missing=${model#*|}
    for prog in "${programs[@]}"; do
        expect_refusal "$cpu" "$missing" "$prog"
    done
done

if [ -z "$capable" ]; then
    [ "$failures" -eq 0 ] || exit 1
    echo "all checks passed (no emulated model has everything to run the programs on)"
    exit 0
fi

# A processor with everything the build requires runs the programs normally.
for prog in "${programs[@]}"; do
    name=$(basename "$prog")
    kind "$prog"
    run "$capable" "$prog" "${args[@]}"
    [ "$rc" -eq 0 ] || fail "$name on $capable: exit status $rc"
    [ -s "$tmp/err" ] && fail "$name on $capable: standard error: $(head -c 200 "$tmp/err")"
    case $name in
    dump_*)
        [ "$(grep -c '^bits=[0-9]* [0-9a-f]\{192\}$' "$tmp/out")" -eq 103 ] ||
            fail "$name on $capable: expected 103 digest lines"
        ;;
    bench_*)
        [ "$(cat "$tmp/out")" = "impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte" ] ||
            fail "$name on $capable: unexpected output $(head -c 200 "$tmp/out")"
        ;;
    esac
done

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
