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
objdump=$1
shift
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"

# Moves into general-purpose registers or the condition register.
leaks='(mfvsr[a-z]*|mfvr[a-z]*|mffpr[a-z]*|vextu[bhw][lr]x|vextract[a-z]*m|vcntmb[a-z]*|v[a-z]*\.|xvcmp[a-z]*\.|fcmp[uo]|xscmp[a-z]*|x[sv]t(div|sqrt)[sd]p|ft(div|sqrt)|mcrfs)'

# One line per instruction: "address<TAB>mnemonic operands".
instructions() {
    perl -ne 'if (/^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} ){3}[0-9a-f]{2}\s+(\S.*)$/) {
        my ($a, $i) = ($1, $2); $i =~ s/\s*#.*$//; $i =~ s/\s+/ /g; print "$a\t$i\n" }'
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0 vcipher=0
for obj in "${objects[@]}"; do
    name=$(basename "$obj")
    "$objdump" -d "$obj" >"$tmp/latest.asm" || { echo "FAIL: cannot disassemble $obj"; exit 1; }
    "$objdump" -d -M power8 "$obj" >"$tmp/power8.asm" ||
        { echo "FAIL: cannot disassemble $obj for POWER8"; exit 1; }
    instructions <"$tmp/latest.asm" >"$tmp/latest"
    instructions <"$tmp/power8.asm" >"$tmp/power8"
    # An instruction at an address where the POWER8 disassembly has none.
    # shellcheck disable=SC2034  # read through ${!var} below
    bad_later=$(perl -e 'my %p8;
        open(my $f, "<", $ARGV[0]) or die; while (<$f>) { chomp; my ($a, $i) = split /\t/, $_, 2; $p8{$a} = $i }
        open(my $g, "<", $ARGV[1]) or die; while (<$g>) { chomp; my ($a, $i) = split /\t/, $_, 2;
            print "$i\n" if $i !~ /^\.long / && (!exists $p8{$a} || $p8{$a} =~ /^\.long /) }' \
        "$tmp/power8" "$tmp/latest") || { echo "FAIL: cannot compare the disassemblies of $obj"; exit 1; }
    # shellcheck disable=SC2034
    bad_leak=$(cut -f2 "$tmp/latest" | grep -E "^$leaks( |$)")
    for kind in "bad_later|instructions beyond POWER8 (ISA 2.07)" \
                "bad_leak|moves from vector registers to general registers or the condition register"; do
        var=${kind%%|*} what=${kind#*|}
        if [ -n "${!var}" ]; then
            echo "FAIL: $name uses $what:"
            sed -n 1,10p <<<"${!var}"
            failures=$((failures + 1))
        fi
    done
    n=$(cut -f2 "$tmp/latest" | grep -cE '^vcipher ')
    vcipher=$((vcipher + n))
    echo "$name: $n vcipher, $(grep -c . "$tmp/latest") instructions"
done
if [ "$vcipher" -lt 16 ]; then
    echo "FAIL: fewer than 16 vcipher in the hash units"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "POWER8 with the vector crypto facility only; nothing moves from vector registers to general registers or the condition register"
