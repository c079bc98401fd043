#!/usr/bin/env bash
# Checks that the split unit's steps never call one another through their
# exported names: each step, and the round, runs the shared steps itself.  The
# unit is position-independent, and there a call to an exported function may
# be bound to another definition at load time, so the compiler may neither
# inline it nor drop it: a round that called subword_4x4_st, and that one
# aesround, ran 1.8 times as long.  The mode calling the round, the absorbing
# steps and zero128 is the design and is not checked here.
#   split_calls_check.sh OBJDUMP OBJECT
set -euo pipefail
objdump=$1
obj=$2

inner='aesround|subword_4x4_st|mix_column_4x4_st|add_constant_4x4_st|mix_diagonal_4x4_st|gf128_mul_alpha_aa_MC4_st|gf128_mul_alpha_aa_MD4_st|xor128'
calls=$("$objdump" -r "$obj" | awk -v pat="^($inner)([-+]|\$)" '$3 ~ pat {print $3}' | sort | uniq -c)
if [ -n "$calls" ]; then
  echo "the split unit's code refers to its own exported steps:"
  echo "$calls"
  exit 1
fi
echo "split steps: no step reaches another through its exported name"
