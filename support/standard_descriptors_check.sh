#!/usr/bin/env bash
# The programs started with standard descriptors closed: each closed one is
# open on /dev/null while the program runs, so the KAT generator's file
# never lands on one of them (where its messages or a read of standard input
# would reach it), and a closed standard output still fails the programs
# that write there, as it did before the descriptor was opened.
#   standard_descriptors_check.sh <kat_ref> <dump_ref> <bench_ref>
set -uo pipefail
kat=$1 dump=$2 bench=$3
[ -d /proc/self/fd ] || { echo "skipped: no /proc here"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The KAT generator with the descriptors in $1 closed, until its file is
# open: then every descriptor of the process, as "fd -> target" lines.
kat_descriptors() {
    local closed=$1 dir=$tmp/kat_$2
    mkdir "$dir" && cd "$dir" || return
    local redirect=""
    for fd in $closed; do redirect+=" $fd>&-"; done
    QUORIX_KAT_TESTS=KAT_Loop eval "\"\$kat\" $redirect &"
    local pid=$! seen=""
    for _ in $(seq 1 500); do
        seen=$(cd /proc/$pid/fd 2>/dev/null && for fd in *; do echo "$fd -> $(readlink "$fd")"; done)
        grep -q "$dir/output/" <<<"$seen" && break
        sleep 0.01
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    cd "$tmp" || return
    echo "$seen"
}

for closed in "0" "1" "2" "0 1" "0 1 2"; do
    seen=$(kat_descriptors "$closed" "${closed// /_}")
    grep -q "/output/" <<<"$seen" || { fail "kat with $closed closed: its file never appeared"; continue; }
    for fd in $closed; do
        grep -qx "$fd -> /dev/null" <<<"$seen" || fail "kat with $closed closed: descriptor $fd is not /dev/null: $seen"
    done
    grep -q "^[0-2] .*/output/" <<<"$seen" && fail "kat with $closed closed: its file on a standard descriptor: $seen"
done

# Closed standard output: the dump and the benchmark fail with their status.
"$dump" >&- 2>/dev/null
rc=$?
[ $rc = 2 ] || fail "dump with standard output closed: status $rc, expected 2"
"$bench" x 0 >&- 2>/dev/null
rc=$?
[ $rc = 2 ] || fail "bench with standard output closed: status $rc, expected 2"
# Closed standard input and error change nothing for them.
[ "$("$dump" <&- 2>&- | wc -l)" = 103 ] || fail "dump with standard input and error closed"

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "closed standard descriptors are opened on /dev/null in every program checked"
