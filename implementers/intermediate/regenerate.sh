#!/usr/bin/env bash
# Writes the intermediate-value files of the five messages into FOLDER
# (this folder when the repository's files are remade):
#   regenerate.sh QUORIX768_TRACE FOLDER
set -euo pipefail
trace=$1
folder=$2

# The first n bytes of the dump pattern: byte i = (131 i + 17) mod 256.
pattern() {
    local i out=""
    for ((i = 0; i < $1; i++)); do out+=$(printf '%02x' $(((131 * i + 17) % 256))); done
    printf '%s' "$out"
}

# file name | hex | bits
cases=(
    "empty.txt||0"
    "one_bit_0.txt|00|1"
    "abc.txt|616263|24"
    "pattern_512.txt|$(pattern 64)|512"
    "pattern_1001.txt|$(pattern 126)|1001"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name hex bits <<<"$c"
    "$trace" "$hex" "$bits" >"$folder/$name.tmp"
    mv "$folder/$name.tmp" "$folder/$name"
done
