#!/usr/bin/env bash
# The 256-bit VAES implementation on a processor with VAES and AVX2 but no
# AVX-512, emulated with qemu-user's "max" model:
#  - the library's dispatch picks vaes256 there, also when vaes is asked for
#    (it needs AVX-512, so the request falls back to the default);
#  - the digest of "abc" through the library, and the whole digest dump of
#    dump_vaes256, are the golden ones;
#  - the library's tests of vaes256, of the one-shot and of the many-message
#    calls pass there.
# The digests are compared only where the emulator computes the AES round on
# 256-bit registers right in both lanes (qemu-x86_64 7.2, Debian 12's, computes
# the upper lane from the lower lane's state); the probe says which, and
# otherwise the test reports a skip once the dispatch checks have passed.
# QUORIX_QEMU_X86_64 names the emulator to use instead of the one on PATH;
# scripts/test-all.sh sets it to a newer one (scripts/fetch-qemu-x86_64.sh).
#   vaes256_emulated_check.sh <emulator probe> <lib_probe> <dump_vaes256> <golden dump> <lib_tests>
# Exit 0 on success, 1 on failure, 77 (skip) without qemu-x86_64 or with an
# emulator whose 256-bit AES round is wrong.
set -uo pipefail
probe=$1 lib_probe=$2 dump=$3 golden=$4 lib_tests=$5
abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2

qemu=${QUORIX_QEMU_X86_64:-$(command -v qemu-x86_64)} || {
    echo "SKIP: qemu-x86_64 is not installed (Debian package qemu-user)"
    exit 77
}
[ -x "$qemu" ] || { echo "FAIL: QUORIX_QEMU_X86_64=$qemu is not an executable"; exit 1; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
emulate() { timeout 120 "$qemu" -cpu max "$@" 2>/dev/null; }

emulator=$(emulate "$probe")
emulator_status=$?
echo "$("$qemu" --version | sed -n 1p) -cpu max: $emulator"
[ "$emulator_status" -le 1 ] || fail "the emulated processor lacks VAES or AVX2"

for forced in "" vaes vaes256; do
    out=$(QUORIX768_IMPL=$forced emulate "$lib_probe") || fail "lib_probe failed (QUORIX768_IMPL='$forced')"
    [ "${out%% *}" = vaes256 ] || fail "QUORIX768_IMPL='$forced': the library chose '${out%% *}', not vaes256"
    echo "QUORIX768_IMPL='$forced': ${out%% *}"
    if [ "$emulator_status" -eq 0 ]; then
        [ "${out#* }" = "$abc" ] || fail "QUORIX768_IMPL='$forced': wrong digest of \"abc\": ${out#* }"
    fi
done

if [ "$emulator_status" -eq 0 ]; then
    emulate "$dump" | cmp - "$golden" || fail "$(basename "$dump") differs from the golden dump"
    emulate "$lib_tests" --gtest_brief=1 --gtest_filter='*vaes256*:OneShot.*:HashMany.*:UpdateMany.*' \
        >/dev/null || fail "the library's tests fail under emulation (rerun lib_tests there to see which)"
fi

[ "$failures" -eq 0 ] || exit 1
if [ "$emulator_status" -ne 0 ]; then
    echo "SKIP (partly): the dispatch picks vaes256, but this emulator's 256-bit AES round is wrong," \
        "so no digest was compared (scripts/fetch-qemu-x86_64.sh gets one that is right)"
    exit 77
fi
echo "vaes256 chosen; its digests are the golden ones"
