#!/usr/bin/env bash
# The POWER8 hash units, checked in their disassembly:
#  - instruction set: POWER8 (ISA 2.07) with its vector crypto facility,
#    nothing of POWER9 or later (xxbrq, lxvb16x, lxv, mfvsrld, vextu*x, the
#    prefixed POWER10 forms, ...).  qemu's default ppc64le model is a POWER9
#    and would run them, so the disassembler is asked twice: an instruction
#    it decodes for the latest processor but not for POWER8 (-M power8 shows
#    it as a .long) is a later processor's;
#  - constant time: no instruction moves anything from a vector-scalar
#    register into a general-purpose register or the condition register
#    (mfvsrd and mfvsrwz and their mfvrd, mffprd aliases, POWER9's element
#    extracts, record-form vector compares, floating-point compares and tests
#    on vector-scalar registers).  The state lives in vector registers from
#    load to store and the message words go from memory straight into them,
#    so no branch and no load or store address, indexed or not, can depend on
#    either.
# At least 16 vcipher (one round of the 16 cells) show that the round uses
# the AES instruction and that the hash code was disassembled.
#   isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
# shellcheck source=common/isa_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../common/isa_check.sh"

# Moves into general-purpose registers or the condition register.
leaks='^(mfvsr[a-z]*|mfvr[a-z]*|mffpr[a-z]*|vextu[bhw][lr]x|vextract[a-z]*m|vcntmb[a-z]*|v[a-z]*\.|xvcmp[a-z]*\.|fcmp[uo]|xscmp[a-z]*|x[sv]t(div|sqrt)[sd]p|ft(div|sqrt)|mcrfs)( |$)'

vcipher=0
check_object() {
    local power8 later n
    disassemble power8 "$1" -M power8 || { echo "FAIL: cannot disassemble $1 for POWER8"; exit 1; }
    # An instruction at an address where the POWER8 disassembly has none.
    later=$(awk -F'\t' 'NR == FNR { p8[$1] = $3; next }
        $3 !~ /^\.long / && (!($1 in p8) || p8[$1] ~ /^\.long /) { print $3 }' \
        <(printf '%s\n' "$power8") - <<<"$listing") ||
        { echo "FAIL: cannot compare the disassemblies of $1"; exit 1; }
    forbid "instructions beyond POWER8 (ISA 2.07)" "$later"
    forbid "moves from vector registers to general registers or the condition register" \
        "$(matching "$leaks")"
    n=$(count '^vcipher ')
    vcipher=$((vcipher + n))
    echo "$name: $n vcipher, $(count .) instructions"
}
isa_check_objects "$@"
isa_require 16 vcipher "$vcipher"
isa_verdict "POWER8 with the vector crypto facility only; nothing moves from vector registers to general registers or the condition register"
