#!/bin/sh
# Runs a program built for AVX2 under qemu-user with a processor model that
# lacks AVX2 and checks that it refuses to start: the expected exit status,
# nothing on standard output and exactly one line on standard error that
# names the program and the missing feature.
#
# Usage: run_on_old_cpu.sh EXPECTED_STATUS PROGRAM
# Exit status: 0 pass, 1 fail, 77 skipped (qemu-x86_64 not installed).
set -u

expected=$1
program=$2
name=$(basename "$program")
cpu_model=Westmere  # x86-64 with SSE4.2 and AES-NI, but no AVX

qemu=$(command -v qemu-x86_64) || {
    echo "SKIP: qemu-x86_64 is not installed (Debian package qemu-user)"
    exit 77
}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

"$qemu" -cpu "$cpu_model" "$program" >"$work/out" 2>"$work/err"
status=$?

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

[ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
[ -s "$work/out" ] && fail "standard output is not empty"
lines=$(wc -l <"$work/err")
[ "$lines" -eq 1 ] || fail "standard error has $lines lines, expected 1"
grep -q "^$name: .*AVX2" "$work/err" || fail "the message does not name $name and AVX2"

echo "$name under qemu -cpu $cpu_model: exit status $status, stderr:"
cat "$work/err"
exit $failed
