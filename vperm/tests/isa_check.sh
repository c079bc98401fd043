#!/usr/bin/env bash
# vperm's hash units, checked in their disassembly, on x86 (64- and 32-bit)
# and AArch64:
#  - instruction set: SSSE3 and older on x86 (nothing VEX- or EVEX-encoded,
#    nothing of SSE4 or later, no AES or carry-less multiplication); plain
#    ARMv8-A with NEON on AArch64 (no AES, SHA or SHA-3 instruction, no SVE);
#  - constant time: no instruction moves anything from a vector register
#    into a general register or the flags (x86: MOVD/MOVQ to a general
#    register, PMOVMSKB, MOVMSKPS/PD, PEXTRW, COMIS/UCOMIS, conversions to
#    integers; AArch64: UMOV/SMOV and their MOV alias, FMOV to a general
#    register, conversions to one, floating-point compares), and in the
#    rounds (straight-line code from one shuffle, PSHUFB or TBL, to another)
#    no memory operand with an index register, no byte load into a general
#    register and, on AArch64, no scalar or single-lane load at all: the
#    table lookup a round through memory would need.
#    The state lives in vector registers and their spill slots, and the
#    S-box's tables are shuffle operands, so no branch and no memory address
#    can depend on it.  (Outside the rounds the mode indexes its schedule
#    and the message's tail by public counts; on 32-bit x86 the compiler
#    also does the mode's 64-bit counts in vector registers, so there the
#    moves are looked for in the rounds only.)
# At least 12 shuffles (one round) show that the hash code was disassembled.
#   isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
# shellcheck source=common/isa_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../common/isa_check.sh"

shuffles=0
check_object() {
    local shuffle branches later leaks lookups gpr leak_scope=insns rounds n
    if [ "$format" = elf64-littleaarch64 ]; then
        isa="ARMv8-A with NEON"
        shuffle=tbl
        branches='^(b|b\.[a-z]+|bl|br|blr|ret|cbn?z|tbn?z)( |$)'
        later="^(aes[a-z]*|sha[0-9a-z]*|pmull2?) |$aarch64_beyond_v8"
        leaks=$aarch64_leaks
        lookups='^ldrs?[bh]? [wx]|^ld1 \{v[0-9]+\.[bhsd]\}\[|\[x[0-9]+,[xw][0-9]+'
    else
        isa="SSSE3"
        shuffle=pshufb
        branches='^(j[a-z]*|call|ret|loop[a-z]*)( |$)'
        gpr='%[re]?([abcd]x|[sd]i|[sb]p|[0-9]+[dwb]?|[abcd]l)'
        later='^(v[a-z0-9]+|pblendvb|blendv[a-z]*|pblendw|blendp[sd]|ptest|pextr[bdq]|pinsr[bdq]|extractps|insertps|pmovzx[a-z]*|pmovsx[a-z]*|pmin[su][bdw]|pmax[su][bdw]|pcmpeqq|pcmpgtq|pmulld|pmuldq|packusdw|round[ps][sd]|dpp[sd]|mpsadbw|phminposuw|movntdqa|pcmp[ei]str[im]|crc32[a-z]*|popcnt|aes[a-z]*|pclmul[a-z]*|sha[0-9a-z]*) |%[yz]mm|%k[0-7]'
        leaks="^(movd|movq) %xmm[0-9]+,$gpr|^(pmovmskb|movmskps|movmskpd|pextrw) |^u?comis[sd] |^cvtt?s[sd]2si "
        lookups='^mov[sz]b[a-z]* [^,]*\(|\([^)]*,%[a-z0-9]+(,[1248])?\)'
        [ "$format" = elf32-i386 ] && leak_scope=rounds
    fi
    # Alignment no-ops are left out of everything below, the count included.
    insns=$(grep -v -E '(^| )nop[a-z]*( |$)' <<<"$insns")
    # The rounds: every stretch of straight-line code from one shuffle to
    # the next (LEA reads no memory).
    rounds=$(awk -v shuffle="$shuffle" -v branches="$branches" '
        $1 == shuffle { if (n > 0 && straight) printf "%s", gap; print; n++; gap = ""; straight = 1; next }
        $0 ~ branches { straight = 0 }
        !/^lea / { gap = gap $0 "\n" }' <<<"$insns")
    forbid "instructions beyond $isa" "$(matching "$later")"
    forbid "moves from vector registers to general registers or flags" \
        "$(matching "$leaks" "${!leak_scope}")"
    forbid "memory reads at an address from a general register in its rounds" \
        "$(matching "$lookups" "$rounds")"
    n=$(count "^$shuffle ")
    shuffles=$((shuffles + n))
    echo "$name: $n ${shuffle^^}, $(count .) instructions"
}
isa_check_objects "$@"
isa_require 12 shuffles "$shuffles"
isa_verdict "$isa only; nothing moves from vector registers to general registers or flags, and no table is read through one"
