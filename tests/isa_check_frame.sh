#!/usr/bin/env bash
# The instruction checks' shared frame (common/isa_check.sh) on small
# listings written as GNU and LLVM objdump print them, through a stand-in
# objdump: each listing reduced to address, bytes and instruction (LLVM's
# long byte runs without a blank before the tab, AArch64's instruction
# words, comments dropped but immediates kept, no blank after a comma), the
# file format, a forbidden instruction reported and failing the check, a
# missing required instruction, and an object that cannot be disassembled.
#   isa_check_frame.sh <common/isa_check.sh>
set -uo pipefail
frame=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# objdump_gnu and objdump_llvm: --version names the kind; -d prints the
# object, which is a listing already.  LLVM's refuses --insn-width.
for kind in gnu llvm; do
    cat >"$tmp/objdump_$kind" <<EOS
#!/usr/bin/env bash
[ "\$1" = --version ] && { echo "$kind objdump" | sed 's/^llvm/LLVM/'; exit 0; }
for arg; do [ "$kind" = llvm ] && [ "\$arg" = --insn-width=16 ] && { echo "unknown option \$arg" >&2; exit 2; }; done
cat "\${@: -1}"
EOS
    chmod +x "$tmp/objdump_$kind"
done

printf '%s\n' '' 'x86.o:     file format elf64-x86-64' '' '' 'Disassembly of section .text:' '' \
    '0000000000000000 <f>:' \
    $'   0:\tc5 f9 6f 05 00 00 00 00 \tvmovdqa 0x0(%rip),%xmm0        # 8 <f+0x8>' \
    $'   8:\t66 0f 38 dc c1       \taesenc %xmm1,%xmm0' \
    $'   d:\tc3                   \tret    ' >"$tmp/x86.o"
printf '%s\n' '' $'llvm.o:\tfile format elf64-x86-64' '' 'Disassembly of section .text:' '' \
    '0000000000000000 <f>:' \
    $'     6ab: c4 62 25 dc 94 08 40 ff ff ff\tvaesenc\t-192(%rax,%rcx), %ymm11, %ymm10' \
    $'      25: 48 81 ec 80 02 00 00         \tsubq\t$640, %rsp              # imm = 0x280' >"$tmp/llvm.o"
printf '%s\n' '' 'arm.o:     file format elf64-littleaarch64' '' '0000000000000000 <f>:' \
    $'   0:\td10d03ff \tsub\tsp, sp, #0x340' \
    $'   4:\t0e043c20 \tmov\tw0, v1.s[0]' \
    $'   8:\td2800200 \tmov\tx0, #0x10                  \t// #16' >"$tmp/arm.o"
printf '%s\n' '' 'ppc.o:     file format elf64-powerpcle' '' '0000000000000000 <f>:' \
    $'   0:\t00 00 4c 3c \taddis   r2,r12,0' \
    $'   4:\ta6 02 08 7c \tmflr    r0' >"$tmp/ppc.o"

# A check that forbids "aesenc" (the AES-NI round on xmm registers) and
# requires two "mov"s, and shows what it was given.
cat >"$tmp/check.sh" <<EOS
#!/usr/bin/env bash
set -uo pipefail
source "$frame"
movs=0
check_object() {
    echo "\$name (\$format):"
    echo "\$listing"
    forbid "the AES-NI round" "\$(matching '^aesenc ')"
    movs=\$((movs + \$(count '^mov ')))
}
isa_check_objects "\$@"
isa_require 2 movs "\$movs"
isa_verdict "no AES-NI round"
EOS

# run <what> <status> <output> <objdump> <objects...>
run() {
    local what=$1 want_status=$2 want=$3 out status
    shift 3
    out=$(bash "$tmp/check.sh" "$@" 2>/dev/null)
    status=$?
    [ "$status" = "$want_status" ] || fail "$what: status $status, expected $want_status"
    [ "$out" = "$want" ] || fail "$what:"$'\n'"$(diff <(echo "$want") <(echo "$out"))"
}

run "GNU x86-64 and AArch64" 1 "x86.o (elf64-x86-64):
0	c5 f9 6f 05 00 00 00 00	vmovdqa 0x0(%rip),%xmm0
8	66 0f 38 dc c1	aesenc %xmm1,%xmm0
d	c3	ret
FAIL: x86.o uses the AES-NI round:
aesenc %xmm1,%xmm0
arm.o (elf64-littleaarch64):
0	d10d03ff	sub sp,sp,#0x340
4	0e043c20	mov w0,v1.s[0]
8	d2800200	mov x0,#0x10" "$tmp/objdump_gnu" "$tmp/x86.o;$tmp/arm.o"
run "LLVM x86-64, POWER; too few of the required" 1 "llvm.o (elf64-x86-64):
6ab	c4 62 25 dc 94 08 40 ff ff ff	vaesenc -192(%rax,%rcx),%ymm11,%ymm10
25	48 81 ec 80 02 00 00	subq \$640,%rsp
ppc.o (elf64-powerpcle):
0	00 00 4c 3c	addis r2,r12,0
4	a6 02 08 7c	mflr r0
FAIL: fewer than 2 movs in the hash units" "$tmp/objdump_llvm" "$tmp/llvm.o" "$tmp/ppc.o"
run "nothing forbidden, enough required" 0 "arm.o (elf64-littleaarch64):
0	d10d03ff	sub sp,sp,#0x340
4	0e043c20	mov w0,v1.s[0]
8	d2800200	mov x0,#0x10
no AES-NI round" "$tmp/objdump_gnu" "$tmp/arm.o"
run "an object that cannot be disassembled" 1 "FAIL: cannot disassemble $tmp/none.o" \
    "$tmp/objdump_gnu" "$tmp/none.o"

[ "$failures" -eq 0 ] || exit 1
echo "the frame reads GNU and LLVM listings alike and fails what it should"
