#!/usr/bin/env bash
# What a processor without a feature sees, with the feature masked through
# QUORIX768_CPU_DISABLE (for processors and emulators that cannot switch it
# off), and the cross builds' program checks under their emulator.  An
# emulator of "" runs the programs directly.
#   cpu_mask_check.sh refuse   "<emulator>" <feature> "<missing, as named>" <dump> <bench> <kat>
#       the programs refuse to start: one line naming what is missing,
#       nothing on standard output, their failure status (2, 2, 1); with
#       other features masked they run.  A program given as "" is not built
#       for the target (the benchmark without a cycle counter).
#   cpu_mask_check.sh refuse_model "<emulator of a model without it>" "<missing>" <dump> <bench> <kat>
#       the same refusal with nothing masked
#   cpu_mask_check.sh dispatch "<emulator>" <lib_probe> <mask> <masked impl> <fallback> [<chosen>]
#       with the features of <mask> masked the library chooses <fallback>,
#       also when <masked impl> is forced; by itself it chooses <chosen>;
#       the digest stays the same
#   cpu_mask_check.sh dump     "<emulator>" <dump program> <expected output>
#   cpu_mask_check.sh kat      "<emulator>" <kat program> <folder> <selection> <pinned sums>
#       the selected KAT files equal the pinned ones
# Exit 0 on success, 1 on failure, 77 when the processor lacks the feature.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
read -r -a emulator <<<"$2"
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run [env arguments...] -- <program> [args...]: output in $tmp/out and
# $tmp/err, status in $rc.
run() {
    local vars=()
    while [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    shift
    env "${vars[@]}" timeout 300 "${emulator[@]}" "$@" >"$tmp/out" 2>"$tmp/err"
    rc=$?
}

abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2

case $mode in
refuse)
    feature=$1 missing=$2 dump=$3 bench=$4 kat=$5
    # Should the check be missing, the benchmark gets 0 rounds and the KAT
    # generator no known suite, in a scratch folder.
    cd "$tmp" || exit 1
    for case in "$dump|2|" "$bench|2|x 0" "$kat|1|"; do
        IFS='|' read -r prog status args <<<"$case"
        [ -n "$prog" ] || continue
        name=$(basename "$prog" .exe)
        # shellcheck disable=SC2086
        run -u QUORIX768_CPU_DISABLE QUORIX_KAT_TESTS=none -- "$prog" $args
        if [ "$rc" -ne 0 ] && grep -q 'this processor lacks' "$tmp/err"; then
            echo "SKIP: $(cat "$tmp/err")"
            exit 77
        fi
        want="$name: this processor lacks $missing, which this build requires"
        for mask in "$feature" "x,$feature" "$feature,x,y"; do
            # shellcheck disable=SC2086
            run QUORIX768_CPU_DISABLE="$mask" QUORIX_KAT_TESTS=none -- "$prog" $args
            [ "$rc" -eq "$status" ] || fail "$name masking '$mask': exit status $rc, expected $status"
            [ -s "$tmp/out" ] && fail "$name masking '$mask': wrote to standard output"
            [ "$(cat "$tmp/err")" = "$want" ] ||
                fail "$name masking '$mask': standard error '$(head -c 300 "$tmp/err")', expected '$want'"
        done
        echo "$name: '$want', status $status"
        # Names are whole list items: neither a longer name nor a prefix masks.
        for mask in "${feature}x" "x${feature}" "" ","; do
            # shellcheck disable=SC2086
            run QUORIX768_CPU_DISABLE="$mask" QUORIX_KAT_TESTS=none -- "$prog" $args
            [ "$rc" -eq 0 ] || fail "$name masking '$mask': exit status $rc: $(head -c 200 "$tmp/err")"
        done
    done
    ;;
refuse_model)
    missing=$1 dump=$2 bench=$3 kat=$4
    cd "$tmp" || exit 1
    for case in "$dump|2|" "$bench|2|x 0" "$kat|1|"; do
        IFS='|' read -r prog status args <<<"$case"
        [ -n "$prog" ] || continue
        name=$(basename "$prog" .exe)
        want="$name: this processor lacks $missing, which this build requires"
        # shellcheck disable=SC2086
        run -u QUORIX768_CPU_DISABLE QUORIX_KAT_TESTS=none -- "$prog" $args
        [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status"
        [ -s "$tmp/out" ] && fail "$name: wrote to standard output"
        [ "$(cat "$tmp/err")" = "$want" ] ||
            fail "$name: standard error '$(head -c 300 "$tmp/err")', expected '$want'"
        echo "$name: '$want', status $status"
    done
    ;;
dispatch)
    probe=$1 mask=$2 masked=$3 fallback=$4 chosen=${5:-}
    if [ -n "$chosen" ]; then
        run -u QUORIX768_IMPL -u QUORIX768_CPU_DISABLE -- "$probe"
        [ "$(cat "$tmp/out")" = "$chosen $abc" ] || fail "by itself: expected $chosen, got: $(cat "$tmp/out")"
    fi
    run -u QUORIX768_IMPL QUORIX768_CPU_DISABLE="$mask" -- "$probe"
    [ "$(cat "$tmp/out")" = "$fallback $abc" ] ||
        fail "'$mask' masked: expected $fallback, got: $(cat "$tmp/out")"
    run QUORIX768_IMPL="$masked" QUORIX768_CPU_DISABLE="$mask" -- "$probe"
    [ "$(cat "$tmp/out")" = "$fallback $abc" ] ||
        fail "$masked forced, '$mask' masked: expected $fallback, got: $(cat "$tmp/out")"
    echo "${chosen:+$chosen by itself, }$fallback with '$mask' masked, $masked forced or not"
    ;;
dump)
    prog=$1 golden=$2
    run -- "$prog"
    [ "$rc" -eq 0 ] || fail "exit status $rc: $(head -c 200 "$tmp/err")"
    cmp -s "$golden" "$tmp/out" || fail "output differs from $golden: $(diff "$golden" "$tmp/out" | head -5)"
    ;;
kat)
    prog=$1 dir=$2 selection=$3 pinned=$4
    rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
    run QUORIX_KAT_TESTS="$selection" -- "$prog"
    [ "$rc" -eq 0 ] || fail "exit status $rc: $(head -c 200 "$tmp/err")"
    [ -s "$tmp/err" ] && fail "standard error: $(head -c 200 "$tmp/err")"
    bash "$here/kat/kat_pinned_check.sh" "$dir" "$pinned" || fail "the files differ from the pinned ones"
    ;;
*)
    echo "unknown mode $mode"
    exit 1
    ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "ok"
