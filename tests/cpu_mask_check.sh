#!/usr/bin/env bash
# What a processor without a feature sees, with the feature masked through
# QUORIX768_CPU_DISABLE (for processors and emulators that cannot switch it
# off), and the cross builds' program checks under their emulator.  An
# emulator of "" runs the programs directly.
#   cpu_mask_check.sh refuse   "<emulator>" <program>... -- <mask|missing>...
#       with each mask (the row's MASKS) the programs (dump_, bench_, kat_)
#       refuse to start: one line naming what is missing, as the row says,
#       nothing on standard output, their failure status (2, 2, 1); the
#       first mask also within a list, and a name that only begins or ends
#       like it masks nothing
#   cpu_mask_check.sh dispatch "<emulator>" <lib_probe> "<portable impls>" [--chosen <impl>]
#                     <impl|mask,...>...
#       with one of an implementation's masks set, the library chooses
#       another implementation, the same whether the masked one is forced
#       or not; with every mask set, one of the portable implementations;
#       the digest stays the same.  With --chosen, the library picks <impl>
#       by itself when nothing is masked
#   cpu_mask_check.sh chosen   "<emulator>" <lib_probe> "<impls>" <impl|model[|masks]>...
#       on each emulated model ("-cpu <model>" added to the emulator, with
#       the features of <masks> masked if given) the library chooses <impl>
#       by itself, and each of <impls> forced is either the one in use or
#       that choice; the digest stays the same (77 without the emulator)
#   cpu_mask_check.sh dump     "<emulator>" <dump program> <expected output>
#   cpu_mask_check.sh kat      "<emulator>" <kat program> <folder> <selection> <pinned sums>
#       the selected KAT files equal the pinned ones
# Exit 0 on success, 1 on failure, 77 when the processor lacks a feature the
# programs need.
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
    programs=()
    while [ "$1" != -- ]; do
        programs+=("$1")
        shift
    done
    shift
    masks=("$@")
    # Should the check be missing, the benchmark gets 0 rounds and the KAT
    # generator no known suite, in a scratch folder.
    cd "$tmp" || exit 1
    for prog in "${programs[@]}"; do
        name=$(basename "$prog")
        case ${name%.exe} in
        dump_*) status=2 args=() ;;
        bench_*) status=2 args=(x 0) ;;
        kat_*) status=1 args=() ;;
        *) echo "unknown program $prog"; exit 1 ;;
        esac
        run -u QUORIX768_CPU_DISABLE QUORIX_KAT_TESTS=none -- "$prog" "${args[@]}"
        if [ "$rc" -ne 0 ] && grep 'this processor lacks' "$tmp/err" >/dev/null; then
            echo "SKIP: $(cat "$tmp/err")"
            exit 77
        fi
        first=yes
        for pair in "${masks[@]}"; do
            mask=${pair%%|*} missing=${pair#*|}
            want="${name%.exe}: this processor lacks $missing, which this build requires"
            lists=("$mask")
            [ $first = yes ] && lists+=("x,$mask" "$mask,x,y")
            for list in "${lists[@]}"; do
                run QUORIX768_CPU_DISABLE="$list" QUORIX_KAT_TESTS=none -- "$prog" "${args[@]}"
                [ "$rc" -eq "$status" ] || fail "$name masking '$list': exit status $rc, expected $status"
                [ -s "$tmp/out" ] && fail "$name masking '$list': wrote to standard output"
                [ "$(tr -d '\r' <"$tmp/err")" = "$want" ] ||
                    fail "$name masking '$list': standard error '$(head -c 300 "$tmp/err")', expected '$want'"
            done
            echo "$name masking '$mask': '$want', status $status"
            if [ $first = yes ]; then
                # Names are whole list items: neither a longer name nor a
                # prefix masks.
                for list in "${mask}x" "x${mask}" "" ","; do
                    run QUORIX768_CPU_DISABLE="$list" QUORIX_KAT_TESTS=none -- "$prog" "${args[@]}"
                    [ "$rc" -eq 0 ] || fail "$name masking '$list': exit status $rc: $(head -c 200 "$tmp/err")"
                done
            fi
            first=no
        done
    done
    ;;
dispatch)
    probe=$1 portable=$2 chosen=
    shift 2
    if [ "${1:-}" = --chosen ]; then
        chosen=$2
        shift 2
    fi
    # choice <masks> [<forced>]: "<implementation> <digest>" of the probe.
    choice() {
        if [ -n "${2:-}" ]; then
            run QUORIX768_IMPL="$2" QUORIX768_CPU_DISABLE="$1" -- "$probe"
        else
            run -u QUORIX768_IMPL QUORIX768_CPU_DISABLE="$1" -- "$probe"
        fi
        tr -d '\r' <"$tmp/out"
    }
    got=$(choice "")
    [ "${got#* }" = "$abc" ] || fail "by itself: wrong output: $got"
    [ -z "$chosen" ] || [ "${got%% *}" = "$chosen" ] ||
        fail "by itself: the library chooses ${got%% *}, not $chosen"
    echo "by itself: ${got%% *}"
    every=
    for row in "$@"; do
        impl=${row%%|*}
        IFS=, read -r -a masks <<<"${row#*|}"
        for mask in "${masks[@]}"; do
            every+=${every:+,}$mask
            got=$(choice "$mask")
            [ "${got#* }" = "$abc" ] || fail "'$mask' masked: wrong output: $got"
            [ "${got%% *}" != "$impl" ] || fail "'$mask' masked: the library still chooses $impl"
            forced=$(choice "$mask" "$impl")
            [ "$forced" = "$got" ] ||
                fail "$impl forced, '$mask' masked: expected ${got%% *}, got: $forced"
            echo "'$mask' masked: ${got%% *}, $impl forced or not"
        done
    done
    got=$(choice "$every")
    [ "${got#* }" = "$abc" ] || fail "'$every' masked: wrong output: $got"
    grep -w -- "${got%% *}" <<<"$portable" >/dev/null ||
        fail "'$every' masked: expected one of $portable, got: $got"
    echo "'$every' masked: ${got%% *}"
    ;;
chosen)
    probe=$1 impls=$2
    shift 2
    command -v "${emulator[0]}" >/dev/null || {
        echo "SKIP: ${emulator[0]} is not installed (Debian package qemu-user)"
        exit 77
    }
    base=("${emulator[@]}")
    for case in "$@"; do
        want=${case%%|*} rest=${case#*|}
        model=${rest%%|*} masks=
        [ "$model" != "$rest" ] && masks=${rest#*|}
        emulator=("${base[@]}" -cpu "$model")
        where="on $model${masks:+ with '$masks' masked}"
        run -u QUORIX768_IMPL QUORIX768_CPU_DISABLE="$masks" -- "$probe"
        got=$(tr -d '\r' <"$tmp/out")
        [ "$got" = "$want $abc" ] || fail "$where: expected $want, got: '$got' $(head -c 200 "$tmp/err")"
        for impl in $impls; do
            run QUORIX768_IMPL="$impl" QUORIX768_CPU_DISABLE="$masks" -- "$probe"
            forced=$(tr -d '\r' <"$tmp/out")
            [ "$forced" = "$impl $abc" ] || [ "$forced" = "$want $abc" ] ||
                fail "$where, $impl forced: got '$forced', expected $impl or $want"
        done
        echo "$where: $want by itself, every forced one itself or $want"
    done
    ;;
dump)
    prog=$1 golden=$2
    run -- "$prog"
    [ "$rc" -eq 0 ] || fail "exit status $rc: $(head -c 200 "$tmp/err")"
    cmp -s "$golden" "$tmp/out" || fail "output differs from $golden: $(diff "$golden" "$tmp/out" | sed -n 1,5p)"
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
