#!/usr/bin/env bash
# valgrind memcheck checks (the constant-time ones are constant_time/).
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
