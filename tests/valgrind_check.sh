#!/usr/bin/env bash
# valgrind memcheck checks.
#   valgrind_check.sh ct <ct_probe> <implementation> <expect: clean|flagged>
#     The message is marked undefined; a constant-time implementation makes
#     no branch and no address from it (zero reports).  ref's table lookups
#     must be flagged: the positive control that shows the method sees them.
#   valgrind_check.sh memory <program> [args...]
#     No memory error and no leak (QUORIX_KAT_TESTS and QUORIX768_IMPL come
#     from the environment).
set -uo pipefail
command -v valgrind >/dev/null || { echo "SKIP: valgrind is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mode=$1
shift
case $mode in
ct)
    probe=$1 impl=$2 expect=$3
    valgrind --tool=memcheck --error-limit=no "$probe" "$impl" >out 2>log
    rc=$?
    [ $rc -eq 77 ] && { echo "SKIP: this processor cannot run $impl"; exit 77; }
    [ $rc -eq 0 ] || { cat log; echo "FAIL: probe exited with $rc"; exit 1; }
    errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' log)
    echo "$impl: $errors reports"
    if [ "$expect" = clean ]; then
        [ "$errors" = 0 ] || { grep -m 20 -A6 'depends on uninitialised' log; exit 1; }
    else
        [ "$errors" -gt 0 ] || { echo "FAIL: the positive control was not flagged"; exit 1; }
    fi
    ;;
memory)
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
        --error-exitcode=99 "$@" >out 2>log
    rc=$?
    if [ $rc -ne 0 ]; then
        tail -40 log
        echo "FAIL: status $rc"
        exit 1
    fi
    grep -q 'ERROR SUMMARY: 0 errors' log || { tail -40 log; exit 1; }
    echo ok
    ;;
esac
