#!/usr/bin/env bash
# The static library defines only what the shared library exports (the
# names of its version script) and C++ names inside the namespace quorix,
# which no C program can clash with: a program linking it keeps every other
# name for itself.
#   static_symbols_check.sh <nm> <libquorix768.a> <quorix768.map>
set -uo pipefail
nm=$1 archive=$2 map=$3
exported=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort -u)
[ -n "$exported" ] || { echo "FAIL: no exported names in $map"; exit 1; }
defined=$("$nm" -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort -u)
[ -n "$defined" ] || { echo "FAIL: $nm lists no symbol in $archive"; exit 1; }
stray=$(comm -23 <(echo "$defined") <(echo "$exported") | grep -Ev '^_ZN?K?6quorix|^_ZZN6quorix')
if [ -n "$stray" ]; then
    echo "FAIL: $archive defines names the shared library does not export:"
    sed -n 1,40p <<<"$stray"
    exit 1
fi
missing=$(comm -13 <(echo "$defined") <(echo "$exported"))
[ -z "$missing" ] || { echo "FAIL: $archive lacks exported names: $missing"; exit 1; }
echo "ok: $(echo "$defined" | wc -l) global names, all exported or in namespace quorix"
