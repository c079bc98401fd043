#!/usr/bin/env bash
# The VAES hash units, checked in their disassembly:
#  - instruction set: VAES and AVX-512F (the programs check for these, and
#    for AVX2, which -mavx512f lets the compiler use) and nothing of the other
#    AVX-512 subsets: no EVEX instruction on xmm or ymm registers alone
#    (AVX512VL),
#    no EVEX instruction outside a list of AVX-512F ones (byte and word
#    elements are BW, 64-bit multiplies and 8-bit masks DQ, and so on), no
#    mask instruction but the 16-bit forms, and no 128-bit AES-NI round;
#  - constant time: no instruction moves anything from a vector or mask
#    register into a general-purpose register or the flags.  The state lives
#    in vector registers from load to store and the message words go from
#    memory straight into them, so no branch and no memory address can depend
#    on either.  (Valgrind, which could trace this, cannot run AVX-512.)
# At least four 512-bit AES rounds show that the hash code was disassembled.
#   vaes_isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

# AVX-512F instructions a compiler may choose for this code.
evex_allowed='vmovups|vmovaps|vmovdqa64|vmovdqa32|vmovdqu64|vmovdqu32|vpxorq|vpxord|vpandq|vpandd|vpandnq|vpandnd|vporq|vpord|vpternlogq|vpternlogd|vpaddq|vpaddd|vpsubq|vpsubd|vpsraq|vpsrad|vpsrlq|vpsrld|vpsllq|vpslld|vpshufd|vshufi64x2|vshufi32x4|valignq|valignd|vpermq|vpermd|vpermi2q|vpermt2q|vpunpcklqdq|vpunpckhqdq|vpbroadcastq|vpbroadcastd|vbroadcasti64x4|vbroadcasti32x4|vinserti64x4|vextracti64x4|vinserti32x4|vextracti32x4|vpblendmq|vpblendmd|vaesenc|vpxor|vmovdqa|vmovdqu'
# Moves from vector or mask registers into general-purpose registers or flags.
leaks='v?movq[[:space:]]+%[xyz]mm[0-9]+,%r|v?movd[[:space:]]+%[xyz]mm[0-9]+,%e|v?pextr[bwdq]|v?extractps|v?movmskp[sd]|v?pmovmskb|v?ptest|vtestp[sd]|v?u?comis[sd]|cvtt?s[sd]2si|kmov[bwdq][[:space:]]+%k[0-7],%[re]|kortest|ktest'

# GNU objdump wraps long instructions unless told a width; llvm-objdump
# does not, and writes its operands with a space after each comma.
width=--insn-width=16
"$objdump" --version 2>/dev/null | grep -q LLVM && width=
failures=0 aesenc=0
for obj in "${objects[@]}"; do
    asm=$("$objdump" -d $width "$obj") || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    name=$(basename "$obj")
    # One line per instruction: its bytes, a tab, the mnemonic and operands.
    insns=$(perl -ne 'if (/^\s*[0-9a-f]+:\s+((?:[0-9a-f]{2} )*[0-9a-f]{2})\s*\t\s*(\S.*)$/) {
        my ($b, $i) = ($1, $2); $i =~ s/\s+/ /g; $i =~ s/, /,/g; $i =~ s/\s*#.*$//; print "$b\t$i\n" }' <<<"$asm")
    evex=$(grep -P '^(?:(?:f[23]|66|4[0-9a-f]) )*62 ' <<<"$insns" | cut -f2)
    bad_vl=$(grep -E '%[xy]mm' <<<"$evex" | grep -v '%zmm')
    bad_evex=$(grep -vE "^($evex_allowed)[[:space:]]" <<<"$evex" | grep .)
    bad_mask=$(cut -f2 <<<"$insns" | grep -E '^k[a-z]+[bdq][[:space:]]')
    bad_aesni=$(cut -f2 <<<"$insns" | grep -E '^v?aes[a-z]*[[:space:]].*%xmm')
    bad_leak=$(cut -f2 <<<"$insns" | grep -E "^($leaks)")
    for kind in "bad_vl|EVEX on xmm or ymm registers (AVX512VL)" \
                "bad_evex|EVEX instructions outside AVX-512F" \
                "bad_mask|mask instructions beyond AVX-512F's 16-bit forms" \
                "bad_aesni|the 128-bit AES-NI round" \
                "bad_leak|moves from vector or mask registers to general registers or flags"; do
        var=${kind%%|*} what=${kind#*|}
        if [ -n "${!var}" ]; then
            echo "FAIL: $name uses $what:"
            head -10 <<<"${!var}"
            failures=$((failures + 1))
        fi
    done
    n=$(grep -cE '^vaesenc[[:space:]].*%zmm' <<<"$evex")
    aesenc=$((aesenc + n))
    echo "$name: $n VAESENC on zmm, $(grep -c . <<<"$evex") EVEX instructions"
done
if [ "$aesenc" -lt 4 ]; then
    echo "FAIL: fewer than four 512-bit AES round instructions in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "VAES and AVX-512F only; nothing moves from vector registers to general registers or flags"
