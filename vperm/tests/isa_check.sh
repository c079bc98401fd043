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
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

failures=0 shuffles=0
for obj in "${objects[@]}"; do
    asm=$("$objdump" -d --no-show-raw-insn "$obj") || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    name=$(basename "$obj")
    if grep 'file format elf64-littleaarch64' <<<"$asm" >/dev/null; then
        isa="ARMv8-A with NEON"
        shuffle=tbl
        branches='^(b|b\.[a-z]+|bl|br|blr|ret|cbn?z|tbn?z)( |$)'
        later='^(aes[a-z]*|sha[0-9a-z]*|pmull2?|eor3|bcax|rax1|xar|sm3[a-z0-9]*|sm4[a-z]*) |[ ,]z[0-9]+\.|[ ,]p[0-9]+/'
        leaks='^((umov|smov|mov) [wx][0-9]+,v[0-9]+\.|fmov [wx][0-9]+,|fcvt[a-z]* [wx][0-9]+,|[su]cvtf [wx]|fc(cmp|cmpe|mp|mpe) )'
        lookups='^ldrs?[bh]? [wx]|^ld1 \{v[0-9]+\.[bhsd]\}\[|\[x[0-9]+,[xw][0-9]+'
        leak_scope=insns
    else
        isa="SSSE3"
        shuffle=pshufb
        branches='^(j[a-z]*|call|ret|loop[a-z]*)( |$)'
        gpr='%[re]?([abcd]x|[sd]i|[sb]p|[0-9]+[dwb]?|[abcd]l)'
        later='^(v[a-z0-9]+|pblendvb|blendv[a-z]*|pblendw|blendp[sd]|ptest|pextr[bdq]|pinsr[bdq]|extractps|insertps|pmovzx[a-z]*|pmovsx[a-z]*|pmin[su][bdw]|pmax[su][bdw]|pcmpeqq|pcmpgtq|pmulld|pmuldq|packusdw|round[ps][sd]|dpp[sd]|mpsadbw|phminposuw|movntdqa|pcmp[ei]str[im]|crc32[a-z]*|popcnt|aes[a-z]*|pclmul[a-z]*|sha[0-9a-z]*) |%[yz]mm|%k[0-7]'
        leaks="^(movd|movq) %xmm[0-9]+,$gpr|^(pmovmskb|movmskps|movmskpd|pextrw) |^u?comis[sd] |^cvtt?s[sd]2si "
        lookups='^mov[sz]b[a-z]* [^,]*\(|\([^)]*,%[a-z0-9]+(,[1248])?\)'
        leak_scope=insns
        grep 'file format elf32-i386' <<<"$asm" >/dev/null && leak_scope=rounds
    fi
    # One line per instruction: the mnemonic and its operands, as GNU and
    # LLVM objdump print them alike, comments and no-ops dropped.
    insns=$(sed -n 's/^ *[0-9a-f]\+:[[:space:]]*\(.*\)$/\1/p' <<<"$asm" |
        sed 's/ *[#/][#/ ].*$//; s/[[:space:]]\+/ /g; s/, /,/g; s/ $//')
    insns=$(grep -v -E '(^| )nop[a-z]*( |$)' <<<"$insns")
    # The rounds: every stretch of straight-line code from one shuffle to
    # the next (LEA reads no memory).
    rounds=$(awk -v shuffle="$shuffle" -v branches="$branches" '
        $1 == shuffle { if (n > 0 && straight) printf "%s", gap; print; n++; gap = ""; straight = 1; next }
        $0 ~ branches { straight = 0 }
        !/^lea / { gap = gap $0 "\n" }' <<<"$insns")
    for kind in "later|insns|instructions beyond $isa" \
                "leaks|$leak_scope|moves from vector registers to general registers or flags" \
                "lookups|rounds|memory reads at an address from a general register in its rounds"; do
        IFS='|' read -r pattern where what <<<"$kind"
        bad=$(grep -E "${!pattern}" <<<"${!where}")
        if [ -n "$bad" ]; then
            echo "FAIL: $name uses $what:"
            head -10 <<<"$bad"
            failures=$((failures + 1))
        fi
    done
    n=$(grep -cE "^$shuffle " <<<"$insns")
    shuffles=$((shuffles + n))
    echo "$name: $n ${shuffle^^}, $(grep -c . <<<"$insns") instructions"
done
if [ "$shuffles" -lt 12 ]; then
    echo "FAIL: fewer than 12 shuffles in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "$isa only; nothing moves from vector registers to general registers or flags, and no table is read through one"
