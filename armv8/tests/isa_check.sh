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
#   armv8_isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

# Moves from vector registers into general-purpose registers or flags.
leaks='(umov|smov|mov)[[:space:]]+[wx][0-9]+,[[:space:]]*v[0-9]+\.|fmov[[:space:]]+[wx][0-9]+,|fcvt[a-z]*[[:space:]]+[wx][0-9]+,|[su]cvtf[[:space:]]+[wx]|fc(cmp|cmpe|mp|mpe)[[:space:]]'
later='^(eor3|bcax|rax1|xar|sha512[a-z0-9]*|sm3[a-z0-9]*|sm4[a-z]*)[[:space:]]|[[:space:],]z[0-9]+\.|[[:space:],]p[0-9]+/'

failures=0 aese=0 aesmc=0
for obj in "${objects[@]}"; do
    asm=$("$objdump" -d "$obj") || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    name=$(basename "$obj")
    # One line per instruction: the mnemonic and operands, comments dropped.
    insns=$(perl -ne 'if (/^\s*[0-9a-f]+:\s+[0-9a-f]{8}\s+(\S.*)$/) {
        my $i = $1; $i =~ s/\s*\/\/.*$//; $i =~ s/\s+/ /g; print "$i\n" }' <<<"$asm")
    # shellcheck disable=SC2034  # both are read through ${!var} below
    bad_leak=$(grep -E "^($leaks)" <<<"$insns")
    # shellcheck disable=SC2034
    bad_later=$(grep -E "$later" <<<"$insns")
    for kind in "bad_leak|moves from vector registers to general registers or flags" \
                "bad_later|instructions beyond ARMv8-A with the AES instructions"; do
        var=${kind%%|*} what=${kind#*|}
        if [ -n "${!var}" ]; then
            echo "FAIL: $name uses $what:"
            head -10 <<<"${!var}"
            failures=$((failures + 1))
        fi
    done
    n=$(grep -cE '^aese ' <<<"$insns") m=$(grep -cE '^aesmc ' <<<"$insns")
    aese=$((aese + n)) aesmc=$((aesmc + m))
    echo "$name: $n AESE, $m AESMC, $(grep -c . <<<"$insns") instructions"
done
if [ "$aese" -lt 16 ] || [ "$aesmc" -lt 16 ]; then
    echo "FAIL: fewer than 16 AESE and AESMC in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "AArch64 with the AES instructions only; nothing moves from vector registers to general registers or flags"
