#!/usr/bin/env bash
# The C++ interface refuses char arrays at compile time, with a message that
# says what to write instead.  The snippet compiles without its refused
# lines, and with them every one of them is named in an error that carries
# the message, so each failure comes from its own line.
#   cpp_char_array_check.sh <c++ compiler> <include dir> <snippet> <standard>...
set -uo pipefail
cxx=$1 include=$2 snippet=$3
shift 3
name=$(basename "$snippet")
status=0
for std in "$@"; do
    compile() { "$cxx" -std="$std" -fsyntax-only -Wall -Wextra -I"$include" "$@" "$snippet" 2>&1; }
    if ! out=$(compile); then
        echo "FAIL ($std): the snippet does not compile without its refused lines:"
        echo "$out"
        status=1
        continue
    fi
    if out=$(compile -DREFUSED); then
        echo "FAIL ($std): the refused lines compiled"
        status=1
        continue
    fi
    grep -q "pass std::string_view" <<<"$out" ||
        { echo "FAIL ($std): no error carries the interface's message:"; sed -n 1,30p <<<"$out"; status=1; }
    lines=$(grep -n "// refused" "$snippet" | grep -v "(C++20)" | cut -d: -f1)
    [ "$std" != c++17 ] && lines=$(grep -n "// refused" "$snippet" | cut -d: -f1)
    for line in $lines; do
        grep -q "$name:$line:" <<<"$out" ||
            { echo "FAIL ($std): line $line of $name was not refused"; status=1; }
    done
done
[ $status = 0 ] && echo "char arrays refused under $*"
exit $status
