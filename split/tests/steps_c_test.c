/*
 * The split steps used from a plain C99 program: every step and table is
 * declared by the public header and called with C linkage, and the program
 * links without the C++ runtime.  The thorough checks of each step are in
 * split_test.cpp; this program proves the C interface: argument layouts,
 * cells returned by value, and a whole hash assembled from C.
 */
#include <stdio.h>
#include <string.h>

#include "quorix/split_steps.h"

static int failures = 0;
static int checks = 0;

static void check(int ok, const char *what) {
    ++checks;
    if (!ok) {
        ++failures;
        printf("FAILED: %s\n", what);
    }
}

static int cell_is(cell128 c, uint64_t low, uint64_t high) {
    return c.low == low && c.high == high;
}

static void from_hex(const char *hex, unsigned char *out, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) {
        unsigned v = 0;
        sscanf(hex + 2 * i, "%2x", &v);
        out[i] = (unsigned char)v;
    }
}

static void cell_operations(void) {
    const uint64_t ones = ~(uint64_t)0;
    const uint64_t top = (uint64_t)1 << 63;
    cell128 c;

    check(cell_is(gf128_mul_alpha_aa_MC4_st(0, top), 0x87, 0), "MC4 doubling of bit 127");
    check(cell_is(gf128_mul_alpha_aa_MD4_st(0, top), 0x20008005, 0), "MD4 doubling of bit 127");
    check(cell_is(gf128_mul_alpha_aa_MC4_st(top, 0), 0, 1), "MC4 doubling carries into high");
    check(cell_is(gf128_mul_alpha_aa_MD4_st(ones, ones), 0xffffffffdfff7ffbULL, ones),
          "MD4 doubling of all ones");
    check(cell_is(xor128(1, 2, 3, 6), 2, 4), "xor128 of two cells");

    c.low = 5;
    c.high = 7;
    zero128(&c);
    check(cell_is(c, 0, 0), "zero128 clears both words");

    check(TE0[0] == 0xa56363c6 && TE1[0] == 0x6363c6a5 && TE2[0] == 0x63c6a563 &&
              TE3[0] == 0xc6a56363,
          "T-table entries 0");
}

static void aes_round(void) {
    cell128 zero = {0, 0}, key3 = {3, 0}, out;
    unsigned char bytes[16];
    int i, all63 = 1;

    aesround(&out, &zero, &zero);
    memcpy(bytes, &out, 16);
    for (i = 0; i < 16; ++i) all63 &= bytes[i] == 0x63;
    check(all63, "aesround of zero under key zero is 16 bytes 0x63");

    /* Cell byte 0 is the low byte of the low word, on every processor. */
    aesround(&out, &zero, &key3);
    check(out.low == 0x6363636363636360u && out.high == 0x6363636363636363u,
          "aesround under key 3");
}

static void round_steps(void) {
    state_4x4 a, b;
    int i;
    for (i = 0; i < 16; ++i) {
        a.cell[i].low = 0x0123456789abcdefULL * (uint64_t)(i + 1);
        a.cell[i].high = 0xfedcba9876543210ULL ^ (uint64_t)i << 40;
    }
    b = a;
    permutation_p_4x4_st(&a, 4, 9, 14);
    subword_4x4_st(&b, 4, 9);
    mix_column_4x4_st(&b);
    add_constant_4x4_st(&b, 14);
    mix_diagonal_4x4_st(&b);
    check(memcmp(&a, &b, sizeof a) == 0, "the four steps in turn make one round");

    b = a;
    absorb_message_4x4_st(&b, 10, 20);
    check(b.cell[5].low == (a.cell[5].low ^ 10) && b.cell[15].high == (a.cell[15].high ^ 20) &&
              b.cell[1].low == a.cell[1].low,
          "absorb_message_4x4_st");
}

/* The hash of the 24-bit message "abc" assembled from C: the padding bit by
 * pad_message2 in a zero-filled buffer, the mode by Quorix_768. */
static void whole_hash(void) {
    unsigned char prepared[3 + QUORIX_768_SLACK_BYTES] = {0};
    unsigned char digest[QUORIX_768_DIGEST_BYTES], expected[QUORIX_768_DIGEST_BYTES];
    unsigned char block[64] = {0};
    state_4x4 state, copy;

    from_hex(
        "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b"
        "4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9"
        "e25d84897e5892a2",
        expected, sizeof expected);
    memcpy(prepared, "abc", 3);
    pad_message2(prepared, 24);
    check(prepared[3] == 0x80, "pad_message2 after whole bytes");
    Quorix_768(prepared, 24, digest, &state);
    check(memcmp(digest, expected, sizeof digest) == 0, "Quorix_768 of abc");

    memset(digest, 0, sizeof digest);
    check(CryptHash_768((const unsigned char *)"abc", 24, digest) == 0 &&
              memcmp(digest, expected, sizeof digest) == 0,
          "CryptHash_768 of abc");

    copy = state;
    block[0] = 1;
    block[63] = 2;
    absorb_message2_4x4_st(&state, block);
    check(state.cell[0].low == (copy.cell[0].low ^ 1) &&
              state.cell[15].high == (copy.cell[15].high ^ ((uint64_t)2 << 56)),
          "absorb_message2_4x4_st");
}

int main(void) {
    cell_operations();
    aes_round();
    round_steps();
    whole_hash();
    printf("split steps from C: %d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
