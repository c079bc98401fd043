#!/usr/bin/env bash
# Checks the relocatable object Quorix_768.o: it defines exactly the C entry
# points, needs nothing but C library functions, and holds no AVX (VEX or
# EVEX encoded) instruction, so it runs on any x86-64 processor.
set -euo pipefail
obj=$1
fail=0

defined=$(nm -g --defined-only "$obj" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$defined" != "CryptHash_768 Quorix_768 " ]; then
  echo "unexpected global symbols: $defined"; fail=1
fi

allowed='^(calloc|malloc|free|memcpy|memmove|memset)$'
undefined=$(nm -u "$obj" | awk '{print $2}')
for sym in $undefined; do
  if ! [[ $sym =~ $allowed ]]; then echo "undefined symbol outside the C library: $sym"; fail=1; fi
done

# AVX mnemonics all start with 'v' and ymm/zmm registers only exist with AVX.
mnemonics=$(objdump -d --no-show-raw-insn "$obj" | awk -F'\t' 'NF>=2 {print $2}')
avx=$(grep -E '^v[a-z]|%[yz]mm' <<<"$mnemonics" || true)
if [ -n "$avx" ]; then
  sed -n 1,5p <<<"$avx"
  echo "AVX instructions in a baseline object"; fail=1
fi
[ $fail -eq 0 ] && echo "Quorix_768.o: entry points and dependencies as expected"
exit $fail
