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
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "drng.hpp"
#include "implementers/hex.hpp"
#include "implementers/platform.hpp"
#include "quorix/quorix768.h"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"

namespace {

using namespace quorix::implementers;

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
    "Exit status: 0 when every record of every file is right, 1 otherwise.\n",
    1};

constexpr std::size_t kDigestBytes = QUORIX768_DIGEST_BYTES;
constexpr std::size_t kSeedBytes = 64;
constexpr uint64_t kLoopBits = 8192;
constexpr uint64_t kLoopIterations = 1000000;
constexpr uint64_t kShortMaxBits = 4096;

// The suites whose records carry the partial form: their length and seed.
struct LongSuite {
    const char *name;
    uint64_t bits;
};
constexpr LongSuite kLongSuites[] = {{"KAT_2_23", uint64_t{1} << 23},
                                     {"KAT_2_33", uint64_t{1} << 33}};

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
        if (shown_) std::fputs("\r\033[K", stderr);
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
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    bool on_ = platform::stderr_is_terminal();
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
};

// The check of one record: its findings are kept as text, written out in
// the records' order once every earlier record is done.
class RecordCheck {
public:
    RecordCheck(const std::string &file, Record &r) : file_(file), r_(r) {}

    void run() { r_.full ? check_full(r_) : check_partial(r_); }
    bool bad() const { return bad_; }
    bool trouble() const { return trouble_; }
    const std::string &findings() const { return out_; }
    const std::string &errors() const { return err_; }

private:
    void wrong(const Record &r, std::size_t line, const std::string &field,
               const std::string &should) {
        out_ += file_ + ":" + std::to_string(line) + ": Msg_Len = " + r.len_text + ": " + field +
                " is wrong, should be " + should + "\n";
        bad_ = true;
    }
    void note(const Record &r, std::size_t line, const std::string &text) {
        out_ +=
            file_ + ":" + std::to_string(line) + ": Msg_Len = " + r.len_text + ": " + text + "\n";
        bad_ = true;
    }
    void failed(const std::string &what) {
        err_ += std::string(kName) + ": " + file_ + ": " + what + "\n";
        trouble_ = true;
    }

    // The record's digest against `expected`.
    void check_digest(const Record &r, const uint8_t *expected) {
        if (r.dst_len_text != "768") wrong(r, r.dst_len_line, "Dst_Len", "768");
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
                     std::to_string(8 * r.msg.size()) + " bits");
            return;
        }
        std::vector<uint8_t> masked = r.msg;
        mask_last(masked, r.bits);
        if (masked != r.msg)
            note(r, r.msg_line,
                 "Msg has bits set past Msg_Len in its last byte (they are written as 0)");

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
            if (r.dst_len_text != "768") wrong(r, r.dst_len_line, "Dst_Len", "768");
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
            if (r.dst_len_text != "768") wrong(r, r.dst_len_line, "Dst_Len", "768");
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
            note(r, r.line,
                 "Msg_Len is too short for the Msg_Seed/Msg_Exp form (at least 64 bits)");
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
                     "seed");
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
    std::string out_, err_;
    bool bad_ = false;      // the record has a finding
    bool trouble_ = false;  // it could not be hashed
};

// What a file holds, in order: records to check and malformed records.
struct Item {
    bool malformed = false;
    std::size_t line = 0;  // of a malformed record: where it went wrong
    std::string what;      // of a malformed record
    Record record;
    bool bad = false, trouble = false;
    std::string findings, errors;
};

struct KatFile {
    std::string name;
    bool unreadable = false;
    std::vector<Item> items;
};

class Parser {
public:
    // Reads `name` (- for standard input) into its items.
    static KatFile read(const std::string &name) {
        KatFile file{name, false, {}};
        const bool is_stdin = std::strcmp(name.c_str(), "-") == 0;
        std::FILE *f = is_stdin ? stdin : std::fopen(name.c_str(), "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, name.c_str(), std::strerror(errno));
            file.unreadable = true;
            return file;
        }
        std::vector<std::string> lines;
        std::string line;
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\n') {
                lines.push_back(std::move(line));
                line.clear();
            } else {
                line.push_back(static_cast<char>(c));
            }
        }
        const bool read_error = std::ferror(f) != 0;
        const int e = errno;
        if (!is_stdin) std::fclose(f);
        if (read_error) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, name.c_str(), std::strerror(e));
            file.unreadable = true;
            return file;
        }
        if (!line.empty()) lines.push_back(std::move(line));

        std::size_t i = 0;
        while (i < lines.size()) {
            if (lines[i].empty()) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            Item item;
            if (!parse(lines, i, item.record, item.what)) {
                item.malformed = true;
                item.line = i + 1;
                // Go on at the next record's first line.
                i = std::max(i, start + 1);
                while (i < lines.size() && lines[i].rfind("Msg_Len = ", 0) != 0) ++i;
            }
            file.items.push_back(std::move(item));
        }
        return file;
    }

private:
    static std::string quoted(std::string_view label) {
        std::string s(label.size() + 2, '"');
        label.copy(s.data() + 1, label.size());
        return s;
    }

    // One record from line i on; i ends after it (at the line that failed
    // when it is malformed).
    static bool field(const std::vector<std::string> &lines, std::size_t i, std::string_view label,
                      std::string_view &value, std::string &what) {
        if (i >= lines.size()) {
            what = quoted(label) + " expected, the file ends";
            return false;
        }
        const std::string_view l = lines[i];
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

    static bool parse(const std::vector<std::string> &lines, std::size_t &i, Record &r,
                      std::string &what) {
        std::string_view v;
        r.line = i + 1;
        if (!field(lines, i, "Msg_Len = ", v, what)) return false;
        r.len_text = v;
        if (!parse_count(v, r.bits)) {
            what = "Msg_Len is not a decimal number";
            return false;
        }
        ++i;
        if (i < lines.size() && lines[i].rfind("Msg = ", 0) == 0) {
            r.full = true;
            r.msg_line = i + 1;
            if (!field(lines, i, "Msg = ", v, what)) return false;
            if (!parse_hex(v, r.msg)) {
                what = "Msg is not hex digits, two per byte";
                return false;
            }
            ++i;
        } else {
            r.seed_line = i + 1;
            if (!field(lines, i, "Msg_Seed = ", v, what)) {
                what = "\"Msg = \" or \"Msg_Seed = \" expected";
                return false;
            }
            r.has_seed = !v.empty();
            if (!parse_hex(v, r.seed) || (r.has_seed && r.seed.size() != kSeedBytes)) {
                what = "Msg_Seed is not empty and not 64 bytes in hex";
                return false;
            }
            ++i;
            r.exp_line = i + 1;
            if (!field(lines, i, "Msg_Exp = ", v, what)) return false;
            std::vector<uint8_t> head, tail;
            if (v.size() != 38 || v.substr(16, 6) != " .... " ||
                !parse_hex(v.substr(0, 16), head) || !parse_hex(v.substr(22), tail)) {
                what = "Msg_Exp is not 8 bytes, \" .... \" and 8 bytes, in hex";
                return false;
            }
            std::memcpy(r.head, head.data(), 8);
            std::memcpy(r.tail, tail.data(), 8);
            ++i;
        }
        r.dst_len_line = i + 1;
        if (!field(lines, i, "Dst_Len = ", v, what)) return false;
        r.dst_len_text = v;
        ++i;
        r.dst_line = i + 1;
        if (!field(lines, i, "Dst = ", v, what)) return false;
        if (!parse_hex(v, r.dst)) {
            what = "Dst is not hex digits, two per byte";
            return false;
        }
        ++i;
        if (i < lines.size() && !lines[i].empty()) {
            what = "the empty line that ends a record expected";
            return false;
        }
        return true;
    }
};

// Checks every record of `files` on `threads` threads and writes the
// findings in the files' and the records' order, each file followed by its
// summary.  True when every record is right.
bool check_files(std::vector<KatFile> &files, unsigned threads) {
    std::vector<std::pair<KatFile *, Item *>> work;
    bool full_records = false;
    for (KatFile &f : files)
        for (Item &item : f.items)
            if (!item.malformed) {
                work.emplace_back(&f, &item);
                full_records = full_records || item.record.full;
            }
    if (full_records && !g_any_message) g_short.draw();

    std::vector<char> done(work.size(), 0);
    std::atomic<std::size_t> next{0};
    std::condition_variable finished;
    auto worker = [&] {
        for (std::size_t k; (k = next++) < work.size();) {
            auto &[file, item] = work[k];
            RecordCheck check(file->name, item->record);
            check.run();
            const std::lock_guard lock(g_output);
            item->bad = check.bad();
            item->trouble = check.trouble();
            item->findings = check.findings();
            item->errors = check.errors();
            done[k] = 1;
            finished.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::min<unsigned>(threads, work.size())); ++t)
        pool.emplace_back(worker);

    bool all_right = true;
    std::size_t k = 0;
    for (KatFile &f : files) {
        if (f.unreadable) {
            all_right = false;
            continue;
        }
        std::size_t records = 0, wrong = 0, malformed = 0;
        bool trouble = false;
        for (Item &item : f.items) {
            std::unique_lock lock(g_output);
            g_progress.hide();
            if (item.malformed) {
                std::printf("%s:%zu: malformed record: %s\n", f.name.c_str(), item.line,
                            item.what.c_str());
                ++malformed;
            } else {
                finished.wait(lock, [&] { return done[k] != 0; });
                ++k;
                ++records;
                if (item.bad) ++wrong;
                trouble = trouble || item.trouble;
                std::fputs(item.findings.c_str(), stdout);
                std::fputs(item.errors.c_str(), stderr);
            }
            std::fflush(stdout);
            g_progress.draw();
        }
        const std::lock_guard lock(g_output);
        g_progress.hide();
        if (records == 0 && malformed == 0) {
            std::printf("%s: no KAT records\n", f.name.c_str());
            all_right = false;
        } else {
            std::printf("%s: %zu record%s, %zu wrong, %zu malformed\n", f.name.c_str(), records,
                        records == 1 ? "" : "s", wrong, malformed);
            all_right = all_right && wrong == 0 && malformed == 0 && !trouble;
        }
        std::fflush(stdout);
        g_progress.draw();
    }
    for (std::thread &t : pool) t.join();
    return all_right;
}

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    platform::binary_standard_streams();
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
    std::vector<KatFile> files;
    for (int i = first; i < argc; ++i) files.push_back(Parser::read(argv[i]));
    const bool all_right = check_files(files, std::thread::hardware_concurrency());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kName,
                     std::strerror(errno));
        return 1;
    }
    return all_right ? 0 : 1;
}
