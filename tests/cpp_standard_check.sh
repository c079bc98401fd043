#!/usr/bin/env bash
# The C++ interface needs C++17: under an older standard the one error says
# so, instead of errors from inside the header; under C++17 it compiles.
#   cpp_standard_check.sh <c++ compiler> <include dir>
set -uo pipefail
cxx=$1 include=$2
compile() { echo '#include <quorix/quorix768.hpp>' | "$cxx" -std="$1" -fsyntax-only -x c++ -I"$include" - 2>&1; }
status=0
for std in c++11 c++14; do
    if out=$(compile $std); then
        echo "FAIL ($std): the header compiled"
        status=1
        continue
    fi
    errors=$(grep -c 'error:' <<<"$out")
    if ! grep -q 'needs C++17 or later' <<<"$out" || [ "$errors" -ne 1 ]; then
        echo "FAIL ($std): expected one error saying that C++17 is needed, got:"
        sed -n 1,20p <<<"$out"
        status=1
    fi
done
out=$(compile c++17) || { echo "FAIL (c++17): $out"; status=1; }
[ "$status" -eq 0 ] && echo "ok"
exit "$status"
