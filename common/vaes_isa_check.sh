#!/usr/bin/env bash
# The hash units of the two VAES implementations (the instruction check of
# both rows), checked in their disassembly:
#  - instruction set:
#    vaes (512-bit registers): VAES and AVX-512F (the programs check for
#    these, and for AVX2, which -mavx512f lets the compiler use) and nothing
#    of the other AVX-512 subsets: no EVEX instruction on xmm or ymm
#    registers alone (AVX512VL), no EVEX instruction outside a list of
#    AVX-512F ones (byte and word elements are BW, 64-bit multiplies and
#    8-bit masks DQ, and so on), no mask instruction but the 16-bit forms,
#    and no 128-bit AES-NI round;
#    vaes256 (256-bit registers, for processors without AVX-512): VAES and
#    AVX2 only: no EVEX instruction, no 512-bit or mask register, none of the
#    VEX-encoded extensions that AVX2 does not bring (FMA, F16C, BMI1/2,
#    carry-less multiplication, GFNI, VNNI, IFMA), no other post-AVX2
#    general-purpose instruction, and no 128-bit AES-NI round;
#  - constant time: no instruction moves anything from a vector or mask
#    register into a general-purpose register or the flags, and no gather or
#    masked load or store takes an address or a mask from a vector register.
#    The state lives in vector registers from load to store and the message
#    words go from memory straight into them, so no branch and no memory
#    address can depend on either.  (Valgrind, which could trace this,
#    cannot run VAES.)
# A minimum of wide AES round instructions shows that the hash code was
# disassembled.
#   vaes_isa_check.sh <objdump> [vaes|vaes256] <object files...>
# (default vaes; a ;-list of objects is split too)
set -uo pipefail
objdump=$1
shift
flavour=vaes
if [ "${1:-}" = vaes ] || [ "${1:-}" = vaes256 ]; then
    flavour=$1
    shift
fi
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

# AVX-512F instructions a compiler may choose for this code.
evex_allowed='vmovups|vmovaps|vmovdqa64|vmovdqa32|vmovdqu64|vmovdqu32|vpxorq|vpxord|vpandq|vpandd|vpandnq|vpandnd|vporq|vpord|vpternlogq|vpternlogd|vpaddq|vpaddd|vpsubq|vpsubd|vpsraq|vpsrad|vpsrlq|vpsrld|vpsllq|vpslld|vpshufd|vshufi64x2|vshufi32x4|valignq|valignd|vpermq|vpermd|vpermi2q|vpermt2q|vpunpcklqdq|vpunpckhqdq|vpbroadcastq|vpbroadcastd|vbroadcasti64x4|vbroadcasti32x4|vinserti64x4|vextracti64x4|vinserti32x4|vextracti32x4|vpblendmq|vpblendmd|vaesenc|vpxor|vmovdqa|vmovdqu'
# Beyond AVX2 without EVEX: VEX-encoded FMA, F16C, BMI1/2, VPCLMULQDQ, GFNI,
# AVX-VNNI and AVX-IFMA, and the general-purpose instructions of later
# extensions (POPCNT, LZCNT, MOVBE, ADX), with or without llvm-objdump's
# operand-size suffix.
beyond_avx2='(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|popcnt|lzcnt|movbe|adcx|adox)[wlq]?|vfn?m(add|sub)[a-z0-9]*|vfmaddsub[a-z0-9]*|vfmsubadd[a-z0-9]*|vcvtph2ps|vcvtps2ph|v?pclmul[a-z]*|vgf2p8[a-z]*|vpdp[a-z]*|vpmadd52[a-z]*'
# Moves from vector or mask registers into general-purpose registers or
# flags, and memory accesses whose addresses or masks come from vectors.
leaks='v?movq[[:space:]]+%[xyz]mm[0-9]+,%r|v?movd[[:space:]]+%[xyz]mm[0-9]+,%e|v?pextr[bwdq]|v?extractps|v?movmskp[sd]|v?pmovmskb|v?ptest|vtestp[sd]|v?u?comis[sd]|cvtt?s[sd]2si|kmov[bwdq][[:space:]]+%k[0-7],%[re]|kortest|ktest|vp?gather|vp?scatter|vp?maskmov'

# GNU objdump wraps long instructions unless told a width; llvm-objdump
# does not, and writes its operands with a space after each comma.
width=--insn-width=16
version=$("$objdump" --version 2>/dev/null)
grep LLVM <<<"$version" >/dev/null && width=
failures=0 aesenc=0
for obj in "${objects[@]}"; do
    asm=$("$objdump" -d $width "$obj") || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    name=$(basename "$obj")
    # One line per instruction: its bytes, a tab, the mnemonic and operands.
    insns=$(perl -ne 'if (/^\s*[0-9a-f]+:\s+((?:[0-9a-f]{2} )*[0-9a-f]{2})\s*\t\s*(\S.*)$/) {
        my ($b, $i) = ($1, $2); $i =~ s/\s+/ /g; $i =~ s/, /,/g; $i =~ s/\s*#.*$//; print "$b\t$i\n" }' <<<"$asm")
    mnemonics=$(cut -f2 <<<"$insns")
    evex=$(grep -P '^(?:(?:f[23]|66|4[0-9a-f]) )*62 ' <<<"$insns" | cut -f2)
    bad_aesni=$(grep -E '^v?aes[a-z]*[[:space:]].*%xmm' <<<"$mnemonics")
    bad_leak=$(grep -E "^($leaks)" <<<"$mnemonics")
    if [ "$flavour" = vaes ]; then
        bad_vl=$(grep -E '%[xy]mm' <<<"$evex" | grep -v '%zmm')
        bad_evex=$(grep -vE "^($evex_allowed)[[:space:]]" <<<"$evex" | grep .)
        bad_mask=$(grep -E '^k[a-z]+[bdq][[:space:]]' <<<"$mnemonics")
        kinds=("bad_vl|EVEX on xmm or ymm registers (AVX512VL)"
               "bad_evex|EVEX instructions outside AVX-512F"
               "bad_mask|mask instructions beyond AVX-512F's 16-bit forms")
        wide='%zmm' width_name=zmm
    else
        bad_evex=$( (grep . <<<"$evex"; grep -E '%zmm|%k[0-7]' <<<"$mnemonics") | grep -v '^$')
        bad_beyond=$(grep -E "^($beyond_avx2)[[:space:]]" <<<"$mnemonics")
        kinds=("bad_evex|AVX-512 (EVEX instructions, zmm or mask registers)"
               "bad_beyond|instructions beyond AVX2 and VAES")
        wide='%ymm' width_name=ymm
    fi
    kinds+=("bad_aesni|the 128-bit AES-NI round"
            "bad_leak|moves from vector or mask registers to general registers or flags, or vector-addressed memory")
    for kind in "${kinds[@]}"; do
        var=${kind%%|*} what=${kind#*|}
        if [ -n "${!var}" ]; then
            echo "FAIL: $name uses $what:"
            head -10 <<<"${!var}"
            failures=$((failures + 1))
        fi
    done
    n=$(grep -cE "^vaesenc[[:space:]].*$wide" <<<"$mnemonics")
    aesenc=$((aesenc + n))
    echo "$name: $n VAESENC on $width_name, $(grep -c . <<<"$evex") EVEX instructions"
done
# One round: four 512-bit or eight 256-bit AES round instructions.
least=4
[ "$flavour" = vaes256 ] && least=8
if [ "$aesenc" -lt "$least" ]; then
    echo "FAIL: fewer than $least $width_name AES round instructions in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
if [ "$flavour" = vaes ]; then
    echo "VAES and AVX-512F only; nothing moves from vector registers to general registers or flags"
else
    echo "VAES and AVX2 only; nothing moves from vector registers to general registers or flags"
fi
