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
# shellcheck source=common/isa_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/isa_check.sh"
objdump=$1
shift
flavour=vaes
if [ "${1:-}" = vaes ] || [ "${1:-}" = vaes256 ]; then
    flavour=$1
    shift
fi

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

if [ "$flavour" = vaes ]; then
    wide='%zmm' width_name=zmm least=4
else
    wide='%ymm' width_name=ymm least=8
fi

aesenc=0
check_object() {
    local evex n
    # The EVEX-encoded instructions: 62 after any legacy prefixes.
    evex=$(awk -F'\t' '$2 ~ /^((f[23]|66|4[0-9a-f]) )*62 / { print $3 }' <<<"$listing")
    if [ "$flavour" = vaes ]; then
        forbid "EVEX on xmm or ymm registers (AVX512VL)" \
            "$(matching '%[xy]mm' "$evex" | grep -v '%zmm')"
        forbid "EVEX instructions outside AVX-512F" \
            "$(grep -vE "^($evex_allowed) |^$" <<<"$evex")"
        forbid "mask instructions beyond AVX-512F's 16-bit forms" "$(matching '^k[a-z]+[bdq] ')"
    else
        forbid "AVX-512 (EVEX instructions, zmm or mask registers)" \
            "$(matching . "$evex"; matching '%zmm|%k[0-7]')"
        forbid "instructions beyond AVX2 and VAES" "$(matching "^($beyond_avx2) ")"
    fi
    forbid "the 128-bit AES-NI round" "$(matching '^v?aes[a-z]* .*%xmm')"
    forbid "moves from vector or mask registers to general registers or flags, or vector-addressed memory" \
        "$(matching "^($leaks)")"
    n=$(count "^vaesenc .*$wide")
    aesenc=$((aesenc + n))
    echo "$name: $n VAESENC on $width_name, $(count . "$evex") EVEX instructions"
}
isa_check_objects "$objdump" "$@"
# One round: four 512-bit or eight 256-bit AES round instructions.
isa_require "$least" "$width_name AES round instructions" "$aesenc"
if [ "$flavour" = vaes ]; then
    isa_verdict "VAES and AVX-512F only; nothing moves from vector registers to general registers or flags"
else
    isa_verdict "VAES and AVX2 only; nothing moves from vector registers to general registers or flags"
fi
