#!/usr/bin/env bash
# The library's run-time choice.  Every implementation forced through
# QUORIX768_IMPL gives the same digest and is reported as the one in use
# (when the processor can run it); unknown names are ignored; the reference
# implementations ref and split are never chosen by themselves; an older
# processor, emulated with qemu-user, gets what it can run: the constant-time
# portable ct on a baseline x86-64 model (no SSSE3), the vector-permute vperm
# where it is built on Nehalem (SSSE3, no AES-NI) and Westmere (AES-NI but no
# AVX), aesni on Haswell.
#   lib_dispatch_check.sh <probe> "<implementations>" <emulate old processors: yes|no>
set -uo pipefail
probe=$1
impls=$2
emulate=$3
abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

default=$(env -u QUORIX768_IMPL "$probe") || fail "probe failed"
[ "${default#* }" = "$abc" ] || fail "default: wrong digest: $default"
for reference in ref split; do
    [ "${default%% *}" != $reference ] || fail "$reference was chosen by default"
done
for impl in $impls; do
    out=$(QUORIX768_IMPL=$impl "$probe") || fail "$impl: probe failed"
    [ "${out#* }" = "$abc" ] || fail "$impl: wrong digest: $out"
    name=${out%% *}
    # A forced name the processor cannot run falls back to the default.
    [ "$name" = "$impl" ] || [ "$name" = "${default%% *}" ] || fail "$impl: reported $name"
done
for bogus in "" nonsense REF auto; do
    out=$(QUORIX768_IMPL=$bogus "$probe")
    [ "$out" = "$default" ] || fail "QUORIX768_IMPL='$bogus' gave: $out"
done

if [ "$emulate" != yes ]; then
    echo "older processors not emulated in this build"
elif qemu=$(command -v qemu-x86_64); then
    vector=ct
    grep -w vperm <<<"$impls" >/dev/null && vector=vperm
    for case in "qemu64 ct" "Nehalem $vector" "Westmere $vector" "Haswell aesni"; do
        cpu=${case% *} want=${case#* }
        out=$(env -u QUORIX768_IMPL timeout 120 "$qemu" -cpu "$cpu" "$probe" 2>/dev/null)
        [ "$out" = "$want $abc" ] || fail "on $cpu: expected $want, got: $out"
        out=$(QUORIX768_IMPL=aesni timeout 120 "$qemu" -cpu qemu64 "$probe" 2>/dev/null)
        [ "$out" = "ct $abc" ] || fail "aesni forced on qemu64: got: $out"
    done
else
    echo "SKIP (partly): qemu-x86_64 is not installed (Debian package qemu-user)"
    [ $failures -eq 0 ] && exit 77
fi
[ $failures -eq 0 ] && echo "ok" || exit 1
