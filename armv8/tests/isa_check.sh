#!/usr/bin/env bash
# The ARMv8 hash units, checked in their disassembly:
#  - instruction set: AArch64 with NEON and the AES instructions, nothing
#    that needs a later extension (SHA-3's three-way XOR and its kin, SVE);
#  - constant time: no instruction moves anything from a vector register
#    into a general-purpose register or the flags (UMOV/SMOV and their MOV
#    alias, FMOV to a general register, conversions to one, floating-point
#    compares).  The state lives in vector registers from load to store and
#    the message words go from memory straight into them, so no branch and no
#    memory address can depend on either.
# At least 16 AESE and 16 AESMC show that the hash code was disassembled.
#   isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
# shellcheck source=common/isa_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../common/isa_check.sh"

aese=0 aesmc=0
check_object() {
    forbid "moves from vector registers to general registers or flags" \
        "$(matching "$aarch64_leaks")"
    forbid "instructions beyond ARMv8-A with the AES instructions" \
        "$(matching "^sha512[a-z0-9]* |$aarch64_beyond_v8")"
    local n m
    n=$(count '^aese ') m=$(count '^aesmc ')
    aese=$((aese + n)) aesmc=$((aesmc + m))
    echo "$name: $n AESE, $m AESMC, $(count .) instructions"
}
isa_check_objects "$@"
isa_require 16 "AESE and AESMC" "$aese" "$aesmc"
isa_verdict "AArch64 with the AES instructions only; nothing moves from vector registers to general registers or flags"
