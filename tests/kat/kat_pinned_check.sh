#!/usr/bin/env bash
# Every KAT file a run wrote has the pinned SHA-256: all the digests, the
# 2^23-bit, 2^33-bit and chained ones included.
#   kat_pinned_check.sh <run folder> <pinned sums file>
set -euo pipefail
cd "$1/output"
files=(*)
[ -e "${files[0]}" ] || { echo "FAIL: no KAT file in $1/output"; exit 1; }
for f in "${files[@]}"; do
    grep -q "  $f\$" "$2" || { echo "FAIL: no pinned sum for $f"; exit 1; }
done
grep -E "  ($(IFS='|'; echo "${files[*]}"))\$" "$2" | sha256sum --check --strict -
