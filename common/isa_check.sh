# The frame of every row's instruction check, sourced by the row's script
# (bash <script> <objdump> [<its arguments>] <objects>).  The script says
# what its units may hold; the frame reads the objects:
#
#   check_object() { ... }            # one object, through the calls below
#   isa_check_objects "$objdump" "$@" # every object (a ;-list is split too)
#   isa_require <least> <words> <total>...
#   isa_verdict "<what the units hold>"
#
# For each object check_object finds set
#   name     the object's file name
#   format   its file format as objdump names it (elf64-x86-64, elf32-i386, ...)
#   listing  one line per instruction: its address, a tab, its bytes, a tab,
#            the mnemonic and operands
#   insns    the mnemonics and operands alone
# with comments dropped, every run of white space one blank and no blank
# after a comma, as GNU and LLVM objdump print them alike.
# shellcheck shell=bash disable=SC2034  # what it sets, the sourcing script reads
set -uo pipefail

failures=0
name='' format='' listing='' insns=''

# What two rows' checks forbid alike on AArch64: moves from vector registers
# into general-purpose registers or the flags (UMOV/SMOV and their MOV alias,
# FMOV to a general register, conversions to one, floating-point compares),
# and the extensions after ARMv8-A that a compiler could reach for (SHA-3's
# three-way XOR and its kin, SM3, SM4, SVE's registers).
aarch64_leaks='^((umov|smov|mov) [wx][0-9]+,v[0-9]+\.|fmov [wx][0-9]+,|fcvt[a-z]* [wx][0-9]+,|[su]cvtf [wx]|fc(cmp|cmpe|mp|mpe) )'
aarch64_beyond_v8='^(eor3|bcax|rax1|xar|sm3[a-z0-9]*|sm4[a-z]*) |[ ,]z[0-9]+\.|[ ,]p[0-9]+/'

# Sets the variable named <variable> to the listing of <object> disassembled
# with objdump's <options>, and format to its file format; false when
# objdump fails.  GNU objdump wraps long instructions unless told a width;
# llvm-objdump has no such option and never wraps.
disassemble() {
    local var=$1 obj=$2 width=--insn-width=16 asm reduced
    shift 2
    grep LLVM <<<"$("$objdump" --version 2>/dev/null)" >/dev/null && width=
    asm=$("$objdump" -d $width "$@" "$obj") || return 1
    reduced=$(perl -ne 'next unless /^\s*([0-9a-f]+):\s+(?:((?:[0-9a-f]{2} )*[0-9a-f]{2}|[0-9a-f]{8})\s*\t)?\s*(\S.*?)\s*$/;
        my ($address, $bytes, $insn) = ($1, $2 // "", $3);
        $bytes =~ s/\s+$//;
        $insn =~ s/\s+(?:#|\/\/)\s.*$//;
        $insn =~ s/\s+/ /g;
        $insn =~ s/, /,/g;
        print "$address\t$bytes\t$insn\n"' <<<"$asm") || return 1
    printf -v "$var" '%s' "$reduced"
    format=$(sed -n 's/^.*file format[[:space:]]*//p' <<<"$asm")
}

# Calls check_object for each object of the ;-lists or arguments after
# <objdump>; an object that cannot be disassembled ends the check.
isa_check_objects() {
    objdump=$1
    shift
    local objects obj
    IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
    for obj in "${objects[@]}"; do
        name=$(basename "$obj")
        disassemble listing "$obj" || { echo "FAIL: cannot disassemble $obj"; exit 1; }
        insns=$(cut -f3 <<<"$listing")
        check_object "$obj"
    done
}

# Reports one kind of forbidden instruction in the object at hand: "FAIL:
# <name> uses <what>:" and the first <shown> (10) of the <offenders>, one a
# line; nothing when there is none.
forbid() {
    [ -n "$2" ] || return 0
    echo "FAIL: $name uses $1:"
    sed -n "1,${3:-10}p" <<<"$2"
    failures=$((failures + 1))
}

# The lines of <lines> (the object's instructions by default) that match
# the extended regular expression <pattern>, and how many they are.
matching() {
    grep -E "$1" <<<"${2-$insns}"
}
count() {
    grep -cE "$1" <<<"${2-$insns}"
}

# The instructions that show that the hash code was disassembled: each
# <total> (over all objects) must be at least <least>, or "FAIL: fewer than
# <least> <words> in the hash units".
isa_require() {
    local least=$1 words=$2 total
    shift 2
    for total in "$@"; do
        if [ "$total" -lt "$least" ]; then
            echo "FAIL: fewer than $least $words in the hash units"
            failures=$((failures + 1))
            return
        fi
    done
}

# Status 1 after any failure, otherwise <summary> and status 0.
isa_verdict() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1"
}
