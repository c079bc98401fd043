// quorix768_katcheck: checks KAT files of Quorix_768 written by another
// implementation, record by record, and says which field of a bad record is
// wrong and what it should be.
//
// Every record is recomputed from what it gives, and the messages that come
// from the KAT generator's SM3 Hash_DRBG are drawn again from their seeds, so
// a wrong message (the other implementation's generator) is told apart from a
// wrong digest (its hash):
//   - Msg records of 0 to 4096 bits: KAT_2_12's message of that length, and
//     its digest;
//   - the Msg record of 8192 bits: KAT_Loop's message, and the digest at the
//     end of its chain of a million hashes;
//   - Msg records of other lengths: their digest;
//   - Msg_Seed/Msg_Exp records with a seed: the message drawn from the seed,
//     its excerpt and its digest, without the message ever being in memory
//     whole;
//   - records without a seed: the all-zero or all-one message that the
//     excerpt shows, and its digest.
// Exit status 0 when every record of every file is right, 1 otherwise.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "drng.hpp"
#include "implementers/hex.hpp"
#include "quorix/quorix768.h"
#include "support/line_reader.hpp"
#include "support/platform.hpp"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"

namespace {

using namespace quorix::implementers;
namespace platform = quorix::support::platform;
using quorix::support::LineReader;

constexpr char kName[] = "quorix768_katcheck";

constexpr quorix::support::ProgramHelp kHelp{
    kName, "[--any-message] FILE...",
    "Checks KAT files of Quorix_768 (KAT_2_12, KAT_2_23, KAT_2_33, KAT_Loop, whole\n"
    "or any subset of their records, in any order) by recomputing every record.\n"
    "Messages drawn from the KAT generator's SM3 Hash_DRBG are drawn again from\n"
    "their seeds, so a wrong message or excerpt is told apart from a wrong\n"
    "digest; the all-zero and all-one records are rebuilt from the fill their\n"
    "excerpt shows; the KAT_Loop record's chain is run again.  FILE - is\n"
    "standard input.\n"
    "\n"
    "  --any-message  every Msg record is the plain hash of the message it gives,\n"
    "                 not compared with the KAT generator's message of its length\n"
    "                 and not KAT_Loop's chain (for records of one's own)\n"
    "\n"
    "Each bad record is reported on standard output as\n"
    "  FILE:LINE: Msg_Len = N: FIELD is wrong, should be VALUE\n"
    "and a malformed one as FILE:LINE: malformed record: WHAT; the check goes\n"
    "on with the next record.  A summary line follows for each file.  Records\n"
    "are checked on every processor at once, and the findings keep the files'\n"
    "order.  Long records show their progress on standard error when it is a\n"
    "terminal.\n"
    "\n"
    "A file is held to the form the KAT generator writes: numbers in decimal\n"
    "without leading zeros, hex digits in upper case, each record once.  A\n"
    "right value in another form is reported as\n"
    "  FILE:LINE: Msg_Len = N: FIELD is written in another form: the generator\n"
    "  writes FORM\n"
    "and a record given again as ...: the record of line L again; either makes\n"
    "the record wrong.  A seeded record is checked up to Msg_Len = 8589934592,\n"
    "the longest suite's length (drawing a longer one would take as long).  A\n"
    "line longer than 65536 bytes (the generator's longest is 2054) ends the\n"
    "check of its file with its line number.\n"
    "Exit status: 0 when every record of every file is right, 1 otherwise.\n",
    1};

constexpr std::size_t kDigestBytes = QUORIX768_DIGEST_BYTES;
constexpr std::size_t kSeedBytes = 64;
constexpr uint64_t kLoopBits = 8192;
constexpr uint64_t kLoopIterations = 1000000;
constexpr uint64_t kShortMaxBits = 4096;
// A line longer than this ends the reading of its file: 32 times the longest
// line the generator writes (KAT_Loop's Msg line, 6 + 2048 bytes), so that
// records of one's own may be longer, and memory stays bounded whatever the
// file holds.
constexpr std::size_t kMaxLine = 65536;

// The suites whose records carry the partial form: their length and seed.
struct LongSuite {
    const char *name;
    uint64_t bits;
};
constexpr LongSuite kLongSuites[] = {{"KAT_2_23", uint64_t{1} << 23},
                                     {"KAT_2_33", uint64_t{1} << 33}};
constexpr uint64_t kLongestSeeded = uint64_t{1} << 33;

// The 64-byte seed of a suite: its eight-character name eight times.
std::vector<uint8_t> suite_seed(const char *name) {
    std::vector<uint8_t> seed(kSeedBytes);
    for (std::size_t i = 0; i < kSeedBytes; ++i) seed[i] = static_cast<uint8_t>(name[i % 8]);
    return seed;
}

uint64_t bytes_of(uint64_t bits) { return bits / 8 + (bits % 8 != 0); }

void mask_last(std::vector<uint8_t> &m, uint64_t bits) {
    if (bits % 8 != 0 && !m.empty()) m.back() &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
}

bool hash(const uint8_t *m, uint64_t bits, uint8_t digest[kDigestBytes]) {
    quorix768_state s;
    quorix768_init(&s);
    return quorix768_update_bits(&s, m, bits) == 0 && quorix768_final(&s, digest) == 0;
}

// ---------------------------------------------------------------- Output
// Records are checked on several threads; everything written goes through
// this lock.  While long records are checked, standard error (when it is a
// terminal) shows one line with the share done of each, rewritten.
std::mutex g_output;

class Progress {
public:
    void show(const std::string &where, uint64_t done, uint64_t total) {
        if (!on_) return;
        const std::lock_guard lock(g_output);
        const int share = static_cast<int>(100 * done / total);
        const auto it = find(where);
        if (it == shares_.end())
            shares_.emplace_back(where, share);
        else
            it->second = share;
        draw();
    }
    void done(const std::string &where) {
        if (!on_) return;
        const std::lock_guard lock(g_output);
        if (const auto it = find(where); it != shares_.end()) {
            shares_.erase(it);
            draw();
        }
    }
    // Around output to a terminal, with g_output held.
    void hide() {
        if (!on_) return;
        if (shown_) platform::put_text(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
    void draw() {
        if (!on_) return;
        hide();
        if (shares_.empty()) return;
        // The records in the order they began; a few, so that the line
        // stays one line.
        constexpr std::size_t kShown = 3;
        std::string line = "\r";
        for (std::size_t i = 0; i < shares_.size() && i < kShown; ++i) {
            char pct[16];
            std::snprintf(pct, sizeof pct, ": %3d%%  ", shares_[i].second);
            line += shares_[i].first + pct;
        }
        if (shares_.size() > kShown)
            line += "+" + std::to_string(shares_.size() - kShown) + " more";
        platform::put_text(stderr, line);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    bool on_ = platform::is_terminal(stderr);
    bool shown_ = false;
    std::vector<std::pair<std::string, int>> shares_;  // record, share done in percent

    std::vector<std::pair<std::string, int>>::iterator find(const std::string &where) {
        return std::find_if(shares_.begin(), shares_.end(),
                            [&](const auto &s) { return s.first == where; });
    }
};
Progress g_progress;

// ------------------------------------------------------------- Messages

// KAT_2_12's messages: the message of i bits is the generator's request
// i + 1, so all of them are drawn once, in order.
class ShortMessages {
public:
    // Draws the messages; called before any thread reads them.
    void draw() {
        if (!messages_.empty()) return;
        SM3_DRNG_State state;
        const std::vector<uint8_t> seed = suite_seed("KAT_2_12");
        init_random_number(&state, seed.data(), seed.size());
        for (uint64_t i = 0; i <= kShortMaxBits; ++i) {
            std::vector<uint8_t> m(bytes_of(i) + 1, 0);  // never empty for the generator
            get_random_number(&state, m.data(), i);
            m.resize(bytes_of(i));
            by_content_.emplace(std::string(m.begin(), m.end()), i);
            messages_.push_back(std::move(m));
        }
    }
    const std::vector<uint8_t> &of(uint64_t bits) const { return messages_[bits]; }
    // The length whose message is `m`, if there is one of m's byte count.
    bool length_of(const std::vector<uint8_t> &m, uint64_t &bits) const {
        const auto it = by_content_.find(std::string(m.begin(), m.end()));
        if (it == by_content_.end()) return false;
        bits = it->second;
        return true;
    }

private:
    std::vector<std::vector<uint8_t>> messages_;
    std::map<std::string, uint64_t> by_content_;
};
ShortMessages g_short;

// --any-message: Msg records are plain hashes of the messages they give,
// never compared with the generator's messages nor taken as KAT_Loop's chain.
bool g_any_message = false;

std::vector<uint8_t> loop_message() {
    SM3_DRNG_State state;
    const std::vector<uint8_t> seed = suite_seed("KAT_Loop");
    init_random_number(&state, seed.data(), seed.size());
    std::vector<uint8_t> m(kLoopBits / 8);
    get_random_number(&state, m.data(), kLoopBits);
    return m;
}

// KAT_Loop's chain: a million times, rotate the message left by 96 bytes,
// XOR the digest into its first 96 bytes and hash it again.
bool loop_digest(std::vector<uint8_t> m, uint8_t digest[kDigestBytes], const std::string &where) {
    if (!hash(m.data(), kLoopBits, digest)) return false;
    for (uint64_t i = 0; i < kLoopIterations; ++i) {
        std::rotate(m.begin(), m.begin() + kDigestBytes, m.end());
        for (std::size_t k = 0; k < kDigestBytes; ++k) m[k] ^= digest[k];
        if (!hash(m.data(), kLoopBits, digest)) return false;
        if (i % 50000 == 0) g_progress.show(where, i, kLoopIterations);
    }
    g_progress.done(where);
    return true;
}

// A long message, made and hashed a chunk at a time: `fill` bytes, or the
// first request of a generator instantiated from `seed`.  Also gives its
// excerpt: bytes 0 to 7 and the last eight whole bytes.
struct LongResult {
    uint8_t digest[kDigestBytes];
    uint8_t head[8], tail[8];
};

bool hash_long(const std::vector<uint8_t> *seed, uint8_t fill, uint64_t bits, LongResult &r,
               const std::string &where) {
    constexpr uint64_t kChunk = uint64_t{1} << 22;  // a multiple of the generator's 32-byte block
    const uint64_t total = bytes_of(bits);
    const uint64_t tail_begin = bits / 8 - 8;
    SM3_DRNG_State state;
    if (seed != nullptr && init_random_number(&state, seed->data(), seed->size()) != 0)
        return false;
    std::vector<uint8_t> chunk(std::min(kChunk, total), fill);
    quorix768_state s;
    quorix768_init(&s);
    for (uint64_t offset = 0; offset < total; offset += kChunk) {
        const uint64_t n = std::min(kChunk, total - offset);
        if (seed != nullptr) quorix::kat::get_random_part(&state, offset, chunk.data(), n);
        uint64_t chunk_bits = 8 * n;
        if (offset + n == total && bits % 8 != 0) {
            chunk_bits = bits - 8 * offset;
            chunk[n - 1] &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
        }
        for (uint64_t i = std::max(offset, tail_begin); i < std::min(offset + n, tail_begin + 8);
             ++i)
            r.tail[i - tail_begin] = chunk[i - offset];
        if (offset == 0) std::memcpy(r.head, chunk.data(), 8);
        if (quorix768_update_bits(&s, chunk.data(), chunk_bits) != 0) return false;
        if (total > kChunk) g_progress.show(where, offset + n, total);
    }
    g_progress.done(where);
    return quorix768_final(&s, r.digest) == 0;
}

// --------------------------------------------------------------- Records

struct Record {
    std::size_t line = 0;  // of Msg_Len
    uint64_t bits = 0;
    std::string len_text;
    bool full = false;  // Msg, or Msg_Seed and Msg_Exp
    std::vector<uint8_t> msg;
    bool has_seed = false;
    std::vector<uint8_t> seed;
    std::size_t seed_line = 0, exp_line = 0, msg_line = 0, dst_len_line = 0, dst_line = 0;
    uint8_t head[8] = {}, tail[8] = {};
    std::string dst_len_text;
    std::vector<uint8_t> dst;
    // The hex fields written with lower-case digits: their lines and labels.
    std::vector<std::pair<std::size_t, const char *>> lower_case;
    std::size_t repeats = 0;  // the line of an earlier record of the file that this one repeats
};

// Reads a count written in decimal digits, leading zeros allowed (the
// generator writes none), up to 2^64 - 1.
bool parse_decimal(std::string_view text, uint64_t &value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) {
        value = 0;
        return true;
    }
    return parse_count(text.substr(first), value);
}

bool has_lower_case_hex(std::string_view hex) {
    return hex.find_first_of("abcdef") != std::string_view::npos;
}

// The check of one record: its findings are kept as text, written out in
// the records' order once every earlier record is done.
class RecordCheck {
public:
    RecordCheck(const std::string &file, Record &r) : file_(file), r_(r) {}

    // The findings are in the order of the record's lines.  A field whose
    // value is wrong is not also said to be in another form, and a record
    // whose length is wrong does not repeat the record of that length.
    void run() {
        r_.full ? check_full(r_) : check_partial(r_);
        if (!faulty("Msg_Len")) {
            if (r_.repeats != 0)
                note(r_, r_.line,
                     "the record of line " + std::to_string(r_.repeats) +
                         " again (a KAT file gives each record once)");
            if (r_.len_text != std::to_string(r_.bits))
                other_form(r_, r_.line, "Msg_Len", std::to_string(r_.bits));
        }
        for (const auto &[line, field] : r_.lower_case)
            if (!faulty(field)) other_form(r_, line, field, "its hex digits in upper case");
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &line : lines_) out_ += line.second;
    }
    bool bad() const { return bad_; }
    bool trouble() const { return trouble_; }
    const std::string &findings() const { return out_; }
    const std::string &errors() const { return err_; }

private:
    void wrong(const Record &r, std::size_t line, const std::string &field,
               const std::string &should) {
        note(r, line, field + " is wrong, should be " + should, field);
    }
    // A finding; `field`, when given, is the field whose value it faults.
    void note(const Record &r, std::size_t line, const std::string &text,
              const std::string &field = "") {
        lines_.emplace_back(line, file_ + ":" + std::to_string(line) + ": Msg_Len = " + r.len_text +
                                      ": " + text + "\n");
        if (!field.empty()) faulty_.push_back(field);
        bad_ = true;
    }
    bool faulty(const std::string &field) const {
        return std::find(faulty_.begin(), faulty_.end(), field) != faulty_.end();
    }
    void failed(const std::string &what) {
        err_ += std::string(kName) + ": " + file_ + ": " + what + "\n";
        trouble_ = true;
    }

    // A field whose value is right, written otherwise than the generator
    // writes it.
    void other_form(const Record &r, std::size_t line, const std::string &field,
                    const std::string &generator_form) {
        note(r, line,
             field + " is written in another form: the generator writes " + generator_form);
    }

    void check_dst_len(const Record &r) {
        uint64_t value;
        if (!parse_decimal(r.dst_len_text, value) || value != kDigestBytes * 8)
            wrong(r, r.dst_len_line, "Dst_Len", "768");
        else if (r.dst_len_text != "768")
            other_form(r, r.dst_len_line, "Dst_Len", "768");
    }

    // The record's digest against `expected`.
    void check_digest(const Record &r, const uint8_t *expected) {
        check_dst_len(r);
        if (r.dst.size() != kDigestBytes || std::memcmp(r.dst.data(), expected, kDigestBytes) != 0)
            wrong(r, r.dst_line, "Dst", to_hex(expected, kDigestBytes, true));
    }

    void check_full(Record &r) {
        // A KAT_2_12 message given under another length than its own: the
        // length is what is wrong, and the digest is checked at the message's
        // own length.
        uint64_t own;
        if (!g_any_message && r.msg.size() <= bytes_of(kShortMaxBits) &&
            (r.bits > kShortMaxBits || r.msg != g_short.of(r.bits)) &&
            g_short.length_of(r.msg, own) && own != r.bits) {
            wrong(r, r.line, "Msg_Len", std::to_string(own));
            uint8_t digest[kDigestBytes];
            if (!hash(r.msg.data(), own, digest)) {
                failed("cannot hash the record of line " + std::to_string(r.line));
                return;
            }
            check_digest(r, digest);
            return;
        }
        if (r.msg.size() != bytes_of(r.bits)) {
            note(r, r.line,
                 "Msg_Len does not fit Msg, whose " + std::to_string(r.msg.size()) +
                     " bytes hold a message of " +
                     std::to_string(r.msg.empty() ? 0 : 8 * r.msg.size() - 7) + " to " +
                     std::to_string(8 * r.msg.size()) + " bits",
                 "Msg_Len");
            return;
        }
        std::vector<uint8_t> masked = r.msg;
        mask_last(masked, r.bits);
        if (masked != r.msg)
            note(r, r.msg_line,
                 "Msg has bits set past Msg_Len in its last byte (they are written as 0)", "Msg");

        const std::string where = file_ + ":" + std::to_string(r.line);
        uint8_t given[kDigestBytes];
        const bool loop = !g_any_message && r.bits == kLoopBits;
        if (!(loop ? loop_digest(masked, given, where) : hash(masked.data(), r.bits, given))) {
            failed("cannot hash the record of line " + std::to_string(r.line));
            return;
        }
        // The generator's message for this length, where there is one.
        std::vector<uint8_t> expected;
        if (g_any_message) {
            // Hashed as given: nothing to compare the message with.
        } else if (r.bits <= kShortMaxBits)
            expected = g_short.of(r.bits);
        else if (loop)
            expected = loop_message();
        if (expected.empty() || expected == masked) {
            check_digest(r, given);
            return;
        }
        wrong(r, r.msg_line, "Msg", to_hex(expected.data(), expected.size(), true));
        // A digest of the message given says the hash is right and the
        // generator wrong; a digest of the generator's message, that only the
        // message line is wrong.
        if (r.dst.size() == kDigestBytes && std::memcmp(r.dst.data(), given, kDigestBytes) == 0) {
            check_dst_len(r);
            return;
        }
        uint8_t of_expected[kDigestBytes];
        if (!(loop ? loop_digest(expected, of_expected, where)
                   : hash(expected.data(), r.bits, of_expected))) {
            failed("cannot hash the record of line " + std::to_string(r.line));
            return;
        }
        if (r.dst.size() == kDigestBytes &&
            std::memcmp(r.dst.data(), of_expected, kDigestBytes) == 0) {
            check_dst_len(r);
            return;
        }
        check_digest(r, given);
    }

    void check_partial(Record &r) {
        // Which suite the record belongs to, by its length and by its seed.
        const LongSuite *by_length = nullptr, *by_seed = nullptr;
        for (const LongSuite &s : kLongSuites) {
            if (s.bits == r.bits) by_length = &s;
            if (r.has_seed && suite_seed(s.name) == r.seed) by_seed = &s;
        }
        uint64_t bits = r.bits;
        std::vector<uint8_t> seed = r.seed;
        if (r.has_seed && by_length != nullptr && by_seed != by_length) {
            seed = suite_seed(by_length->name);
            wrong(r, r.seed_line, "Msg_Seed", to_hex(seed.data(), seed.size(), true));
        } else if (by_length == nullptr && (by_seed != nullptr || !r.has_seed)) {
            // The length the seed names, or for the all-zero and all-one
            // records the nearer of the two suites' lengths.
            const LongSuite *intended = by_seed;
            if (intended == nullptr)
                intended = r.bits < (kLongSuites[0].bits + kLongSuites[1].bits) / 2
                               ? &kLongSuites[0]
                               : &kLongSuites[1];
            bits = intended->bits;
            wrong(r, r.line, "Msg_Len", std::to_string(bits));
        }
        if (bits / 8 < 8) {
            note(r, r.line, "Msg_Len is too short for the Msg_Seed/Msg_Exp form (at least 64 bits)",
                 "Msg_Len");
            return;
        }
        // Drawing the message of a seed that is no suite's takes as long as
        // the message: as long as the longest suite's at most.
        if (r.has_seed && bits > kLongestSeeded) {
            note(r, r.line,
                 "Msg_Len is over " + std::to_string(kLongestSeeded) +
                     " bits, the longest message drawn from a seed (KAT_2_33's): not checked",
                 "Msg_Len");
            return;
        }

        uint8_t fill = 0;
        if (!r.has_seed) {
            // The fill the excerpt shows: all 00 or all FF, by its majority.
            int zeros = 0, ones = 0;
            for (const uint8_t *half : {r.head, r.tail})
                for (int i = 0; i < 8; ++i) {
                    zeros += half[i] == 0x00;
                    ones += half[i] == 0xFF;
                }
            if (zeros <= 8 && ones <= 8) {
                note(r, r.exp_line,
                     "Msg_Exp shows neither the all-zero nor the all-one message, and there is no "
                     "seed",
                     "Msg_Exp");
                return;
            }
            fill = zeros > 8 ? 0x00 : 0xFF;
        }
        LongResult res;
        if (!hash_long(r.has_seed ? &seed : nullptr, fill, bits, res,
                       file_ + ":" + std::to_string(r.line))) {
            failed("cannot make or hash the message of line " + std::to_string(r.line));
            return;
        }
        if (std::memcmp(res.head, r.head, 8) != 0 || std::memcmp(res.tail, r.tail, 8) != 0)
            wrong(r, r.exp_line, "Msg_Exp",
                  to_hex(res.head, 8, true) + " .... " + to_hex(res.tail, 8, true));
        check_digest(r, res.digest);
    }

    const std::string &file_;
    Record &r_;
    std::vector<std::pair<std::size_t, std::string>> lines_;  // findings at their lines
    std::vector<std::string> faulty_;                         // fields with a wrong value
    std::string out_, err_;
    bool bad_ = false;      // the record has a finding
    bool trouble_ = false;  // it could not be hashed
};

// One item of a file, in the file's order: a record to check, a malformed
// record, or the end of the file (its summary, or the reason it could not
// be read to its end).
struct Item {
    enum class Kind { record, malformed, summary, unreadable } kind = Kind::record;
    std::size_t line = 0;  // of a malformed record: where it went wrong
    std::string what;      // of a malformed record, or why the file is unreadable
    Record record;
    bool done = false;  // checked (records only)
    bool bad = false, trouble = false;
    std::string findings, errors;
};

// The records of one file, one at a time.  Holds the line after the
// record just read, the next record's first line.
class Parser {
public:
    explicit Parser(LineReader &lines) : lines_(lines) {}

    // The next record or malformed record into `item`: true, or false at
    // the end of the file and when it cannot be read further (the source
    // says why; a record cut short by that is not given).
    bool next(Item &item) {
        while (peek() && line_.empty()) take();
        if (!peek()) return false;
        const std::size_t start = number();
        item.kind = Item::Kind::record;
        if (!parse(item.record, item.what)) {
            if (lines_.too_long() || lines_.error() != 0) return false;
            item.kind = Item::Kind::malformed;
            item.line = number();
            // Go on at the next record's first line.
            if (number() == start && peek()) take();
            while (peek() && line_.rfind("Msg_Len = ", 0) != 0) take();
        }
        return true;  // a line that cannot be read ends the next call
    }

private:
    // Whether there is a line at hand (line_, numbered number()).
    bool peek() {
        if (!held_ && !ended_) {
            held_ = lines_.next(line_);
            ended_ = !held_;
        }
        return held_;
    }
    void take() { held_ = false; }
    // The line at hand, or the one after the last at the end.
    std::size_t number() const { return held_ ? lines_.number() : lines_.number() + 1; }

    static std::string quoted(std::string_view label) {
        std::string s(label.size() + 2, '"');
        label.copy(s.data() + 1, label.size());
        return s;
    }

    // The value after `label` on the line at hand.
    bool field(std::string_view label, std::string_view &value, std::string &what) {
        if (!peek()) {
            what = quoted(label) + " expected, the file ends";
            return false;
        }
        const std::string_view l = line_;
        if (!l.empty() && l.back() == '\r') {
            what = "the line ends in a carriage return (KAT lines end in a line feed only)";
            return false;
        }
        if (l.substr(0, label.size()) != label) {
            what = quoted(label) + " expected";
            return false;
        }
        value = l.substr(label.size());
        return true;
    }

    bool hex_field(std::string_view value, const char *label, std::vector<uint8_t> &out,
                   Record &r) {
        if (!parse_hex(value, out)) return false;
        if (has_lower_case_hex(value)) r.lower_case.emplace_back(number(), label);
        return true;
    }

    // One record from the line at hand on; it ends after the record, or at
    // the line that failed when the record is malformed.
    bool parse(Record &r, std::string &what) {
        std::string_view v;
        r.line = number();
        if (!field("Msg_Len = ", v, what)) return false;
        r.len_text = v;
        if (!parse_decimal(v, r.bits)) {
            what = "Msg_Len is not a decimal number";
            return false;
        }
        take();
        if (peek() && line_.rfind("Msg = ", 0) == 0) {
            r.full = true;
            r.msg_line = number();
            if (!field("Msg = ", v, what)) return false;
            if (!hex_field(v, "Msg", r.msg, r)) {
                what = "Msg is not hex digits, two per byte";
                return false;
            }
            take();
        } else {
            r.seed_line = number();
            if (!field("Msg_Seed = ", v, what)) {
                what = "\"Msg = \" or \"Msg_Seed = \" expected";
                return false;
            }
            r.has_seed = !v.empty();
            if (!hex_field(v, "Msg_Seed", r.seed, r) ||
                (r.has_seed && r.seed.size() != kSeedBytes)) {
                what = "Msg_Seed is not empty and not 64 bytes in hex";
                return false;
            }
            take();
            r.exp_line = number();
            if (!field("Msg_Exp = ", v, what)) return false;
            std::vector<uint8_t> head, tail;
            if (v.size() != 38 || v.substr(16, 6) != " .... " ||
                !parse_hex(v.substr(0, 16), head) || !parse_hex(v.substr(22), tail)) {
                what = "Msg_Exp is not 8 bytes, \" .... \" and 8 bytes, in hex";
                return false;
            }
            if (has_lower_case_hex(v)) r.lower_case.emplace_back(number(), "Msg_Exp");
            std::memcpy(r.head, head.data(), 8);
            std::memcpy(r.tail, tail.data(), 8);
            take();
        }
        r.dst_len_line = number();
        if (!field("Dst_Len = ", v, what)) return false;
        r.dst_len_text = v;
        take();
        r.dst_line = number();
        if (!field("Dst = ", v, what)) return false;
        if (!hex_field(v, "Dst", r.dst, r)) {
            what = "Dst is not hex digits, two per byte";
            return false;
        }
        take();
        if (peek() && !line_.empty()) {
            what = "the empty line that ends a record expected";
            return false;
        }
        return true;
    }

    LineReader &lines_;
    std::string line_;
    bool held_ = false, ended_ = false;
};

// The KAT generator's records that a file may hold, each once: a Msg
// record of each length of KAT_2_12 and KAT_Loop, and the three records of
// each long suite.  The line where each was seen, so that a record given
// again is named with the first one; a fixed table, whatever the file's
// length.
class SeenRecords {
public:
    // The line of an earlier record of the file that `r` repeats, or 0
    // (and `r` is remembered).
    std::size_t repeats(const Record &r) {
        std::size_t *slot = nullptr;
        if (r.full) {
            if (g_any_message) return 0;  // records of one's own
            if (r.bits <= kShortMaxBits) slot = &short_[r.bits];
            if (r.bits == kLoopBits) slot = &loop_;
        } else {
            for (std::size_t s = 0; s < std::size(kLongSuites); ++s) {
                if (r.bits != kLongSuites[s].bits) continue;
                // All zero, all one (by the excerpt's first byte), seeded.
                const std::size_t variant = r.has_seed ? 2 : r.head[0] == 0xFF ? 1 : 0;
                slot = &long_[s][variant];
            }
        }
        if (slot == nullptr) return 0;
        if (*slot != 0) return *slot;
        *slot = r.line;
        return 0;
    }

private:
    std::vector<std::size_t> short_ = std::vector<std::size_t>(kShortMaxBits + 1, 0);
    std::size_t loop_ = 0;
    std::size_t long_[std::size(kLongSuites)][3] = {};
};

// Checks the records of `names` on up to `threads` threads as they are
// read, and writes the findings in the files' and the records' order, each
// file followed by its summary.  A bounded number of items is in flight at
// once, so memory does not grow with the files.  True when every record is
// right.
class Checker {
public:
    explicit Checker(unsigned threads)
        : threads_(std::max(1u, threads)), window_(4 * static_cast<std::size_t>(threads_) + 16) {}

    ~Checker() {
        {
            const std::lock_guard lock(g_output);
            closing_ = true;
        }
        work_ready_.notify_all();
        for (std::thread &t : pool_) t.join();
    }

    bool check(const std::vector<std::string> &names) {
        for (const std::string &name : names) read_file(name);
        while (!in_order_.empty()) write_front();
        return all_right_;
    }

private:
    struct FileCounts {
        std::string name;
        std::size_t records = 0, wrong = 0, malformed = 0;
        bool trouble = false;
    };
    struct Entry {
        Item item;
        std::shared_ptr<FileCounts> file;
    };

    void read_file(const std::string &name) {
        const bool is_stdin = name == "-";
        std::FILE *f = is_stdin ? stdin : platform::open_file(name.c_str(), "rb");
        if (f == nullptr) {
            auto entry = std::make_unique<Entry>();
            entry->item.kind = Item::Kind::unreadable;
            entry->item.what = std::strerror(errno);
            entry->file = std::make_shared<FileCounts>();
            entry->file->name = name;
            push(std::move(entry));
            return;
        }
        const auto counts = std::make_shared<FileCounts>();
        counts->name = name;
        LineReader lines(LineReader::from_stream(f), kMaxLine, LineReader::LongLines::stop);
        Parser parser(lines);
        SeenRecords seen;
        for (;;) {
            auto entry = std::make_unique<Entry>();
            entry->file = counts;
            if (!parser.next(entry->item)) break;
            Item &item = entry->item;
            if (item.kind == Item::Kind::record) {
                item.record.repeats = seen.repeats(item.record);
                if (item.record.full && !g_any_message) g_short.draw();
            }
            push(std::move(entry));
        }
        auto end = std::make_unique<Entry>();
        end->file = counts;
        end->item.kind = Item::Kind::summary;
        if (lines.too_long()) {
            end->item.kind = Item::Kind::unreadable;
            end->item.what = "line " + std::to_string(lines.number()) + " is longer than " +
                             std::to_string(kMaxLine) +
                             " bytes: not a KAT file (no record checked past it)";
        } else if (lines.error() != 0) {
            end->item.kind = Item::Kind::unreadable;
            end->item.what = std::strerror(lines.error());
        }
        if (!is_stdin) std::fclose(f);
        push(std::move(end));
    }

    // Queues `entry` for the output, and for a worker when it is a record;
    // writes the oldest entries while too many are in flight.
    void push(std::unique_ptr<Entry> entry) {
        Entry *e = entry.get();
        {
            const std::lock_guard lock(g_output);
            in_order_.push_back(std::move(entry));
            if (e->item.kind == Item::Kind::record) {
                work_.push_back(e);
                if (pool_.size() < threads_ && pool_.size() < work_.size() + busy_)
                    pool_.emplace_back([this] { work(); });
            }
        }
        work_ready_.notify_one();
        while (in_order_.size() > window_) write_front();
    }

    void work() {
        std::unique_lock lock(g_output);
        for (;;) {
            work_ready_.wait(lock, [this] { return closing_ || !work_.empty(); });
            if (work_.empty()) return;
            Entry *e = work_.front();
            work_.pop_front();
            ++busy_;
            lock.unlock();
            RecordCheck check(e->file->name, e->item.record);
            check.run();
            lock.lock();
            --busy_;
            e->item.bad = check.bad();
            e->item.trouble = check.trouble();
            e->item.findings = check.findings();
            e->item.errors = check.errors();
            e->item.done = true;
            finished_.notify_all();
        }
    }

    void write_front() {
        std::unique_lock lock(g_output);
        Entry &e = *in_order_.front();
        Item &item = e.item;
        FileCounts &c = *e.file;
        if (item.kind == Item::Kind::record) finished_.wait(lock, [&] { return item.done; });
        g_progress.hide();
        std::string out, err;
        switch (item.kind) {
            case Item::Kind::record:
                ++c.records;
                if (item.bad) ++c.wrong;
                c.trouble = c.trouble || item.trouble;
                out = item.findings;
                err = item.errors;
                break;
            case Item::Kind::malformed:
                ++c.malformed;
                out = c.name + ":" + std::to_string(item.line) +
                      ": malformed record: " + item.what + "\n";
                break;
            case Item::Kind::summary:
                if (c.records == 0 && c.malformed == 0) {
                    out = c.name + ": no KAT records\n";
                    all_right_ = false;
                } else {
                    out = c.name + ": " + std::to_string(c.records) + " record" +
                          (c.records == 1 ? "" : "s") + ", " + std::to_string(c.wrong) +
                          " wrong, " + std::to_string(c.malformed) + " malformed\n";
                    all_right_ = all_right_ && c.wrong == 0 && c.malformed == 0 && !c.trouble;
                }
                break;
            case Item::Kind::unreadable:
                err = std::string(kName) + ": " + c.name + ": " + item.what + "\n";
                all_right_ = false;
                break;
        }
        platform::put_text(stdout, out);
        std::fflush(stdout);
        platform::put_text(stderr, err);
        g_progress.draw();
        in_order_.pop_front();
    }

    const unsigned threads_;
    const std::size_t window_;
    // Guarded by g_output.
    std::deque<std::unique_ptr<Entry>> in_order_;
    std::deque<Entry *> work_;
    std::vector<std::thread> pool_;
    std::size_t busy_ = 0;
    bool closing_ = false;
    std::condition_variable work_ready_, finished_;
    bool all_right_ = true;  // written by the reading thread only
};

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    platform::binary_standard_streams();
    platform::Arguments args(argc, argv);
    argc = args.argc();
    argv = args.argv();
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
        if (std::strcmp(argv[first], "--any-message") != 0) {
            std::fprintf(stderr, "%s: unknown option %s (try '%s --help')\n", kName, argv[first],
                         kName);
            return 1;
        }
        g_any_message = true;
    }
    if (first == argc) {
        std::fprintf(stderr, "%s: no KAT file named (try '%s --help')\n", kName, kName);
        return 1;
    }
    bool all_right;
    {
        Checker checker(std::thread::hardware_concurrency());
        all_right = checker.check(std::vector<std::string>(argv + first, argv + argc));
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kName,
                     std::strerror(errno));
        return 1;
    }
    return all_right ? 0 : 1;
}
