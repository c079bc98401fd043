#!/usr/bin/env bash
# The library's run-time choice.  Every implementation forced through
# QUORIX768_IMPL gives the same digest and is reported as the one in use
# when the processor can run it, as every processor runs the portable ones
# (those that need no processor feature); unknown names are ignored; the
# implementations that are not constant-time (ref and split) are never
# chosen by themselves.  (What an older processor gets, emulated with
# qemu-user, is checked by cpu_mask_check.sh chosen, from the rows.)
#   lib_dispatch_check.sh <probe> "<implementations>" "<not constant-time>" "<portable>"
# (lists separated by spaces or, as CMake passes them, by semicolons)
set -uo pipefail
probe=$1
impls=${2//;/ }
table_driven=${3//;/ }
portable=${4//;/ }
abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

default=$(env -u QUORIX768_IMPL "$probe") || fail "probe failed"
[ "${default#* }" = "$abc" ] || fail "default: wrong digest: $default"
for impl in $table_driven; do
    [ "${default%% *}" != "$impl" ] || fail "$impl was chosen by default"
done
for impl in $impls; do
    out=$(QUORIX768_IMPL=$impl "$probe") || fail "$impl: probe failed"
    [ "${out#* }" = "$abc" ] || fail "$impl: wrong digest: $out"
    name=${out%% *}
    # A forced name the processor cannot run falls back to the default; a
    # portable one always runs.
    if grep -w -- "$impl" <<<"$portable" >/dev/null; then
        [ "$name" = "$impl" ] || fail "$impl (portable): reported $name"
    else
        [ "$name" = "$impl" ] || [ "$name" = "${default%% *}" ] || fail "$impl: reported $name"
    fi
done
for bogus in "" nonsense REF auto; do
    out=$(QUORIX768_IMPL=$bogus "$probe")
    [ "$out" = "$default" ] || fail "QUORIX768_IMPL='$bogus' gave: $out"
done

[ $failures -eq 0 ] && echo "ok" || exit 1
