// The trace computes the hash through the split step functions; its final
// state and digest must be those of every implementation, on lengths that
// take each path of the last block's assembly.
#include "implementers/trace.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/implementations.hpp"
#include "quorix/split_steps.h"
#include "test_pattern.hpp"

namespace {

using quorix::implementers::TraceDetail;
using quorix::implementers::TraceResult;
using quorix::implementers::write_trace;

std::string run_trace(const std::vector<uint8_t> &m, uint64_t bits, TraceDetail detail,
                      TraceResult &result) {
    // A temporary file rather than a memory stream, which Windows lacks.
    std::FILE *out = std::tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    EXPECT_TRUE(write_trace(out, m.data(), bits, detail, result));
    std::rewind(out);
    std::string s;
    char piece[4096];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, out)) > 0;) s.append(piece, n);
    std::fclose(out);
    return s;
}

TEST(Trace, FinalStateAndDigestAgreeWithEveryImplementation) {
    // Empty, partial bytes, 16-byte word edges, the 64-byte block edges with
    // and without a partial byte, and two and three blocks.
    for (uint64_t bits : {0, 1, 7, 24, 127, 128, 136, 504, 511, 512, 513, 1001, 1024, 1535}) {
        SCOPED_TRACE("bits " + std::to_string(bits));
        std::vector<uint8_t> m(bits / 8 + 1);
        quorix::tools::fill_test_pattern(m.data(), m.size());
        TraceResult traced;
        run_trace(m, bits, TraceDetail::rounds, traced);

        // The implementations' mode over a prepared buffer leaves its final
        // state in the work area.
        std::vector<uint8_t> prepared(m.size() + QUORIX_768_SLACK_BYTES, 0);
        std::memcpy(prepared.data(), m.data(), m.size());
        pad_message2(prepared.data(), bits);
        for (const quorix::Implementation *impl : quorix::implementations()) {
            if (!quorix::runs_here(*impl)) continue;
            SCOPED_TRACE(impl->name);
            alignas(64) state_4x4 work;
            uint8_t digest[QUORIX_768_DIGEST_BYTES];
            impl->quorix_768(prepared.data(), bits, digest, &work);
            EXPECT_EQ(std::memcmp(&work, &traced.final_state, sizeof work), 0);
            EXPECT_EQ(std::memcmp(digest, traced.digest, sizeof digest), 0);
        }
    }
}

TEST(Trace, BothDetailsShowTheSameRoundStates) {
    // Every state printed after a round in the short form is the state after
    // the diagonal mixing in the full form, in the same order.
    std::vector<uint8_t> m = {0x61, 0x62, 0x63};
    TraceResult a, b;
    const std::string steps = run_trace(m, 24, TraceDetail::steps, a);
    const std::string rounds = run_trace(m, 24, TraceDetail::rounds, b);
    auto states_after = [](const std::string &text, const std::string &label) {
        std::vector<std::string> states;
        for (std::size_t at = text.find(label); at != std::string::npos;
             at = text.find(label, at + 1)) {
            const std::size_t begin = text.find('\n', at) + 1;
            std::size_t end = begin;
            for (int row = 0; row < 4; ++row) end = text.find('\n', end) + 1;
            states.push_back(text.substr(begin, end - begin));
        }
        return states;
    };
    const auto full = states_after(steps, " after mix_diagonal_4x4_st:\n");
    EXPECT_EQ(full.size(), 37u);
    EXPECT_EQ(full, states_after(rounds, " after the round:\n"));
    EXPECT_EQ(std::memcmp(a.digest, b.digest, sizeof a.digest), 0);
}

}  // namespace
