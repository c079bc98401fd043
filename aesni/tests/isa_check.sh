#!/usr/bin/env bash
# The AES-NI hash units may use AES-NI and AVX but nothing newer: no 256-bit
# integer (AVX2) instruction, none of the AVX2-only 128-bit forms, nothing of
# AVX-512, so that the hash runs on every processor with AES-NI and AVX.  The
# round must use the AES round instruction, which also shows that the
# disassembly really covered the hash code.
#   isa_check.sh <objdump> <object files...>   (a ;-list is split too)
set -uo pipefail
# shellcheck source=common/isa_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../common/isa_check.sh"

# 256-bit integer operations are AVX2 (AVX has only 256-bit moves and
# floating point); the mnemonics below are AVX2-only at any width.
beyond='^vp[a-z0-9]* .*%ymm|^(vpbroadcast[bwdq]|vbroadcasti128|vpblendd|vpsllv[dq]|vpsrlv[dq]|vpsravd|vp?gather[a-z]*|vpmaskmov[dq]|vperm2i128|vinserti128|vextracti128|vpermd|vpermq|vpermps|vpermpd) |%zmm|%k[0-7]|\{%k'

aesenc=0
check_object() {
    forbid "instructions beyond AES-NI and AVX" "$(matching "$beyond")" 20
    local n
    n=$(count '^vaesenc')
    aesenc=$((aesenc + n))
    echo "$name: $n AESENC, $(count '%xmm') instructions on xmm registers"
}
isa_check_objects "$@"
isa_require 16 "AES round instructions" "$aesenc"
isa_verdict "no instruction beyond AES-NI and AVX"
