/*
 * Prints a Quorix_768 hash as text while computing it. write_trace fills the global context g,
 * prints the message and the initial value, then hands TracePolicy to run_mode, which runs the
 * hash through the policy's functions. Those change the state in place with the split step
 * functions and print it through put_state. absorb counts the blocks in g and round takes its
 * heading from that count, so a round belongs to the block absorbed last. As g is shared and has
 * no lock, traces must run one at a time.
 */
#include "implementers/trace.hpp"

#include <cstring>

#include "common/quorix_mode.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/split_steps.h"

namespace quorix::implementers {
namespace {

// The policy's functions are static (the mode calls them by type), so the
// trace's context is a single process-wide value, set for one write_trace.
struct Context {
    std::FILE *out = nullptr;
    TraceDetail detail = TraceDetail::steps;
    uint64_t bits = 0;
    uint64_t blocks = 0;  // all blocks absorbed: floor(L / 64) + 1
    // absorb raises this once it has printed, so the rounds that follow name their block as block
    // - 1.
    uint64_t block = 0;   // the next block to absorb
};
Context g;

void put_bytes(const unsigned char *p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) std::fprintf(g.out, "%02x", p[i]);
}

// A cell's 16 bytes in memory order: low word little-endian, then high word.
void put_cell(const cell128 &c) {
    unsigned char b[16];
    store_le64(b, c.low);
    store_le64(b + 8, c.high);
    put_bytes(b, sizeof b);
}

// One line per row, since trace_test cuts exactly four lines after a label. Cells are numbered
// along the rows: row 1, column 2 is cell 6.
void put_state(const state_4x4 *s) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int i = 4 * row + col;
            std::fprintf(g.out, "  [%2d] ", i);
            put_cell(s->cell[i]);
        }
        std::fputc('\n', g.out);
    }
}

const char *phase_name(RoundKey k) {
    switch (k) {
        case RoundKey::block:
            return "block";
        case RoundKey::length:
            return "length";
        case RoundKey::final:
            return "final";
    }
    return "";
}

struct TracePolicy : StateInPlace {
    static void absorb(State &s, const uint8_t *block) {
        // Where the padding bit, message bit `bits`, falls.
        const uint64_t first_bit = 512 * g.block;
        // The padding bit has index `bits`, so with 511 bits block 0 holds it and block 1 is
        // zeros, while with 512 block 0 is all message and block 1 begins with the padding bit.
        const char *what = g.bits >= first_bit + 512 ? "message bits"
                           : g.bits >= first_bit     ? "with the padding bit"
                                                     : "after the padding bit: zeros";
        std::fprintf(g.out, "\nblock %llu of %llu (%s):\n",
                     static_cast<unsigned long long>(g.block),
                     static_cast<unsigned long long>(g.blocks), what);
        for (int k = 0; k < 4; ++k) {
            std::fprintf(g.out, "  w%d ", k);
            put_bytes(block + 16 * k, 16);
            std::fputc('\n', g.out);
        }
        absorb_message2_4x4_st(s, block);
        std::fprintf(g.out, "after absorbing block %llu (w0..w3 into cells 0, 5, 10, 15):\n",
                     static_cast<unsigned long long>(g.block));
        put_state(s);
        ++g.block;
    }

    template <RoundKey K>
    static void round(State &s, int index) {
        constexpr uint64_t key = kRoundKeyLow<K>;
        // Three constants per round: index 2 starts at entry 6. They are only printed here;
        // add_constant_4x4_st below is given the index instead.
        const uint64_t *c = &Fibonacci_4x4[3 * static_cast<std::size_t>(index)];
        std::fprintf(g.out, "\n%s", phase_name(K));
        if (K == RoundKey::block)
            std::fprintf(g.out, " %llu", static_cast<unsigned long long>(g.block - 1));
        // The zeros after the key are fixed text, so the line is right only for a key that fits in
        // one byte.
        std::fprintf(
            g.out,
            " round %d, key %02llx000000000000000000000000000000, constants %llu %llu %llu\n",
            index, static_cast<unsigned long long>(key), static_cast<unsigned long long>(c[0]),
            static_cast<unsigned long long>(c[1]), static_cast<unsigned long long>(c[2]));
        const bool steps = g.detail == TraceDetail::steps;
        subword_4x4_st(s, key, 0);
        if (steps) {
            std::fputs(" after subword_4x4_st (aesround on every cell):\n", g.out);
            put_state(s);
        }
        mix_column_4x4_st(s);
        if (steps) {
            std::fputs(" after mix_column_4x4_st:\n", g.out);
            put_state(s);
        }
        add_constant_4x4_st(s, index);
        if (steps) {
            std::fputs(" after add_constant_4x4_st (low words of cells 7, 11, 15):\n", g.out);
            put_state(s);
        }
        mix_diagonal_4x4_st(s);
        // trace_test searches for both labels and expects the same states under them, so their
        // text and place must stay in step with it.
        std::fputs(steps ? " after mix_diagonal_4x4_st:\n" : " after the round:\n", g.out);
        put_state(s);
    }

    static void inject_length(State &s, uint64_t bits) {
        absorb_message_4x4_st(s, bits, 0);
        std::fprintf(
            g.out,
            "\nafter the length %llu (0x%016llx) into the low words of cells 0, 5, 10, 15:\n",
            static_cast<unsigned long long>(bits), static_cast<unsigned long long>(bits));
        put_state(s);
    }

    static void zero_word(uint8_t *word) { zero128(reinterpret_cast<cell128 *>(word)); }
};

}  // namespace

bool write_trace(std::FILE *out, const unsigned char *message, uint64_t bits, TraceDetail detail,
                 TraceResult &result) {
    const uint64_t length = message_bytes(bits);
    const MessageCut cut = cut_message(bits);
    // A tail that fills its block needs one more block after it: 505 to 511 bits occupy 64 bytes
    // and take 2 blocks.
    g = Context{out, detail, bits, cut.whole_blocks + (cut.tail_bytes == kBlockBytes ? 2 : 1), 0};

    std::fprintf(out, "Quorix_768 trace, %s\n",
                 detail == TraceDetail::steps ? "every step" : "every round");
    std::fprintf(out, "message: %llu bits, %llu bytes, most significant bit first%s\n",
                 static_cast<unsigned long long>(bits), static_cast<unsigned long long>(length),
                 bits % 8 != 0 ? " (the last byte's unused low bits shown as 0)" : "");
    std::fputs("  ", out);
    // The message without its padding bit: the last byte masked to its bits.
    for (uint64_t i = 0; i < length; ++i) {
        unsigned char b = message[i];
        // With 13 bits the second byte is masked with 0xF8, keeping its top 5 bits. Without the
        // test for a remainder, the shift by 8 would clear a last byte that is wholly message.
        if (i + 1 == length && bits % 8 != 0)
            b &= static_cast<unsigned char>(0xFF << (8 - bits % 8));
        std::fprintf(out, "%02x", b);
    }
    std::fprintf(out, "\nblocks: %llu, %llu of them with the padding bit or after it\n",
                 static_cast<unsigned long long>(g.blocks),
                 static_cast<unsigned long long>(g.blocks - bits / 512));
    std::fputs("\ninitial value:\n", out);
    put_state(reinterpret_cast<const state_4x4 *>(Quorix_IV));

    std::memset(&result.final_state, 0, sizeof result.final_state);
    // The mode reads the message in place and pads its last block in a copy,
    // which is what the trace shows as the last block.
    run_mode<TracePolicy>(message, bits, result.digest, &result.final_state);

    std::fputs("\ndigest (cells 0, 3, 6, 9, 13, 15):\n  ", out);
    put_bytes(result.digest, sizeof result.digest);
    std::fputc('\n', out);
    g = Context{};
    // The prints above go unchecked because a stream's error flag stays set: flushing and then
    // testing it covers them all.
    return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace quorix::implementers
