// The bitsliced form in which this implementation keeps a state while it hashes: each row's
// slice at every phase, for the library's stack scans (tests/stack_scan.hpp),
// which then find what the cells in order would not show of it.
#include <cstring>

#include "common/quorix_impl.hpp"
#include "../ct_slice.hpp"
#include "tests/stack_scan.hpp"

QUORIX_DECLARE_IMPLEMENTATION(QUORIX_ROW_NAMESPACE)

// The implementation of this folder, as its row names it.
namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

std::vector<test::Secret> sliced_rows(const state_4x4 &s, const std::string &whose) {
    std::vector<test::Secret> forms;
    for (int r = 0; r < 4; ++r) {
        uint64_t cells[4][2];
        for (int c = 0; c < 4; ++c) {
            cells[c][0] = s.cell[4 * r + c].low;
            cells[c][1] = s.cell[4 * r + c].high;
        }
        for (int phase = 0; phase < 4; ++phase) {
            const Slice slice = to_phase(to_slice(cells), phase);
            test::Bytes bytes(sizeof slice.w);
            std::memcpy(bytes.data(), slice.w, sizeof slice.w);
            forms.push_back(
                {whose + " row " + std::to_string(r) + " sliced at phase " + std::to_string(phase),
                 bytes});
        }
    }
    return forms;
}

const test::RegisterStateForms registered(kImplementation.name, sliced_rows);

}  // namespace
}  // namespace quorix::QUORIX_ROW_NAMESPACE
