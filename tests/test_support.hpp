// Helpers shared by the unit tests: hex conversion, the known-answer file
// reader, a deterministic non-periodic byte source, and the lookups in the
// build's table of implementations that the tests run against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byte_order.hpp"
#include "common/cpu_features.hpp"
#include "common/implementations.hpp"
#include "common/quorix_tables.hpp"

// Comparison and printing of cells for the assertions; at global scope, where
// argument-dependent lookup from inside GoogleTest finds them.
inline bool operator==(const cell128 &a, const cell128 &b) {
    return a.low == b.low && a.high == b.high;
}
inline std::ostream &operator<<(std::ostream &os, const cell128 &c) {
    return os << std::hex << "{low 0x" << c.low << ", high 0x" << c.high << "}" << std::dec;
}

namespace quorix::test {

using Bytes = std::vector<uint8_t>;

inline Bytes from_hex(const std::string &hex) {
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length: " + hex);
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return out;
}

inline std::string to_hex(const uint8_t *p, std::size_t n) {
    std::string s;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}
inline std::string to_hex(const Bytes &v) { return to_hex(v.data(), v.size()); }
// A cell's 16 bytes are its words little-endian, whatever the processor's
// byte order: the AES state of its round, and what the digest holds.
inline void cell_to_bytes(const cell128 &c, uint8_t *b) {
    store_le64(b, c.low);
    store_le64(b + 8, c.high);
}
inline cell128 cell_from_bytes(const uint8_t *b) { return {load_le64(b), load_le64(b + 8)}; }

// A cell as its 16 bytes, for assertions that name the failing cell.
inline std::string to_hex(const cell128 &c) {
    uint8_t b[16];
    cell_to_bytes(c, b);
    return to_hex(b, 16);
}

inline state_4x4 iv_state() {
    state_4x4 s;
    std::memcpy(&s, Quorix_IV, sizeof s);
    return s;
}

// The state after one round of P on the initial value, round key 0, round
// index 0: {low, high} of cells 0 to 15.
inline constexpr uint64_t kOneRoundOnIv[16][2] = {
    {0x4e88d5ad4b025e4f, 0xb23a0924230c1fd8}, {0xa50a15840b9777ca, 0x9821ab30d09f4dfc},
    {0x0a8e2f8e3814a372, 0x212b57c2a50d1ef8}, {0xac3fe232e29334d5, 0x5dab61f4b9c984e3},
    {0x0db3ac6d16abccb8, 0xb393968888273288}, {0x3404d7c2907e5adc, 0xdb5db1d03e3680a7},
    {0xd02852ad2e2dc6a4, 0x068e0284b532ecd2}, {0x096a4ffaab919e23, 0x237f578ab280e8f7},
    {0x03f254638c870f51, 0xd8792559319b7738}, {0x7ee18e4776ae2bfd, 0xc16c85cfa8bcfa9f},
    {0x912855f23f741d72, 0x9a18103f70b76783}, {0xa1dcf9b054fa20e5, 0x1f42b69f011f4a09},
    {0x32bbacf53223d7a6, 0x2cdcc639d68bd347}, {0x85c7a3491e32da92, 0xbb2f4e81e09034f8},
    {0x5c878808ee2b2ea3, 0x1824722744d6e6b2}, {0xdbde944d562a839f, 0x5d21ad8598d0757e},
};

// Doublings of cells at the edges of the words, under the column (mc4) and
// the diagonal (md4) modulus.  Bits 31, 63 and 95 end their 32-bit lanes like
// bit 127 does: only bit 63 may carry (into bit 64) and only bit 127 may
// reduce.
struct DoublingCase {
    cell128 in, mc4, md4;
};
inline constexpr DoublingCase kDoublingEdgeCases[] = {
    {{0, 0x8000000000000000}, {0x87, 0}, {0x20008005, 0}},  // bit 127: reduction only
    {{0x8000000000000000, 0}, {0, 1}, {0, 1}},              // bit 63: carry only
    {{~0ull, ~0ull}, {0xffffffffffffff79, ~0ull}, {0xffffffffdfff7ffb, ~0ull}},
    {{0x80000000, 0}, {0x100000000, 0}, {0x100000000, 0}},  // bit 31
    {{0, 0x80000000}, {0, 0x100000000}, {0, 0x100000000}},  // bit 95
    {{0x8000000080000000, 0x8000000080000000},              // every lane's top bit
     {0x100000087, 0x100000001},
     {0x120008005, 0x100000001}},
    {{1, 0}, {2, 0}, {2, 0}},
    {{0, 0}, {0, 0}, {0, 0}},
};

// Deterministic bytes without the 256-byte period of the tools' test pattern
// (xorshift64*), so that block-aligned repetitions cannot hide a fault.
inline Bytes random_bytes(std::size_t n, uint64_t seed) {
    Bytes out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto &b : out) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        b = static_cast<uint8_t>((x * 0x2545F4914F6CDD1Dull) >> 56);
    }
    return out;
}

// One record of a known-answer file: "Msg_Len", "Msg", "Dst_Len", "Dst".
struct KnownAnswer {
    std::string note;  // the comment above the record
    uint64_t bits = 0;
    Bytes message;
    Bytes digest;
};

// Reads blank-line-separated records; '#' lines are comments.  Any attribute
// the reader does not know, or a record missing one, is an error, so a typo
// in a vector file cannot pass silently.
inline std::vector<KnownAnswer> read_known_answers(const std::string &path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<KnownAnswer> out;
    std::map<std::string, std::string> rec;
    std::string note, line;
    auto flush = [&] {
        if (rec.empty()) return;
        for (const char *key : {"Msg_Len", "Msg", "Dst_Len", "Dst"})
            if (!rec.count(key)) throw std::runtime_error(path + ": record without " + key);
        if (rec.size() != 4) throw std::runtime_error(path + ": unknown attribute in record");
        if (rec["Dst_Len"] != "768") throw std::runtime_error(path + ": Dst_Len is not 768");
        KnownAnswer ka{note, std::stoull(rec["Msg_Len"]), from_hex(rec["Msg"]),
                       from_hex(rec["Dst"])};
        if (ka.message.size() != ka.bits / 8 + (ka.bits % 8 != 0) || ka.digest.size() != 96)
            throw std::runtime_error(path + ": wrong field length in record " + rec["Msg_Len"]);
        out.push_back(ka);
        rec.clear();
        note.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
        } else if (line[0] == '#') {
            note = line.substr(1);
        } else {
            const auto eq = line.find(" = ");
            const auto key = line.substr(0, line.find(' '));
            rec[key] = eq == std::string::npos ? std::string() : line.substr(eq + 3);
        }
    }
    flush();
    return out;
}

inline std::string data_path(const std::string &name) {
    return std::string(QUORIX_TEST_DATA_DIR) + "/" + name;
}

// The entry of implementation `name` in the build's table (which must hold
// it).
inline const Implementation &implementation(const char *name) {
    const Implementation *impl = find_implementation(name);
    if (impl == nullptr) throw std::invalid_argument(std::string("no implementation ") + name);
    return *impl;
}

// Why this processor cannot run `impl` (empty when it can), for the skip
// message.
inline std::string unavailable_reason(const Implementation &impl) {
    const char *missing = cpu::first_missing(impl.needs);
    return missing == nullptr ? std::string() : std::string("this processor lacks ") + missing;
}

}  // namespace quorix::test
