#!/usr/bin/env bash
# The AES-NI hash units may use AES-NI and AVX but nothing newer: no 256-bit
# integer (AVX2) instruction, none of the AVX2-only 128-bit forms, nothing of
# AVX-512, so that the hash runs on every processor with AES-NI and AVX.  The
# round must use the AES round instruction, which also shows that the
# disassembly really covered the hash code.
#   aesni_isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

failures=0 aesenc=0
for obj in "${objects[@]}"; do
    asm=$("$objdump" -d --no-show-raw-insn "$obj") || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    name=$(basename "$obj")
    # 256-bit integer operations are AVX2 (AVX has only 256-bit moves and
    # floating point); the mnemonics below are AVX2-only at any width.
    bad=$(grep -E '\svp[a-z0-9]*\s.*%ymm|\s(vpbroadcast[bwdq]|vbroadcasti128|vpblendd|vpsllv[dq]|vpsrlv[dq]|vpsravd|vp?gather[a-z]*|vpmaskmov[dq]|vperm2i128|vinserti128|vextracti128|vpermd|vpermq|vpermps|vpermpd)\s|%zmm|%k[0-7]|\{%k' <<<"$asm")
    if [ -n "$bad" ]; then
        echo "FAIL: $name uses instructions beyond AES-NI and AVX:"
        head -20 <<<"$bad"
        failures=$((failures + 1))
    fi
    n=$(grep -c 'vaesenc' <<<"$asm")
    aesenc=$((aesenc + n))
    echo "$name: $n AESENC, $(grep -c '%xmm' <<<"$asm") instructions on xmm registers"
done
if [ "$aesenc" -lt 16 ]; then
    echo "FAIL: fewer than 16 AES round instructions in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "no instruction beyond AES-NI and AVX"
