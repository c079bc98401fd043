// Deliberately outside what the POWER8 hash units may contain, one function
// per kind of fault, for the test that the instruction-level check
// (isa_check.sh) names each of them.  Built for POWER9 on purpose and never
// linked or run.
#include <altivec.h>

using bytes = __vector unsigned char;
using words = __vector unsigned long long;

extern "C" {

// Sixteen AES rounds, so that the check cannot fail for lack of them.
bytes quorix_fault_enough_rounds(bytes x, bytes key) {
    for (int i = 0; i < 16; ++i) x = vec_cipher_be(x, key);
    return x;
}

// POWER9's byte reversal (xxbrq), which qemu's default model runs.
bytes quorix_fault_power9_reverse(bytes x) { return vec_reve(x); }

// POWER9's byte-order load (lxvb16x).
bytes quorix_fault_power9_load(const unsigned char *p) {
    return vec_xl_be(0, const_cast<unsigned char *>(p));
}

// State bits into a general register: then they can index a table.
unsigned char quorix_fault_lookup(words x, const unsigned char *table) {
    return table[vec_extract(x, 1) & 255];
}

// State bits into the condition register: then they can steer a branch.
int quorix_fault_compare(bytes a, bytes b) { return vec_all_eq(a, b) ? 3 : 5; }
}
