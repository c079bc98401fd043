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
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "implementers/hex.hpp"
#include "quorix/quorix768.h"
#include "test/kat_generator/drng.hpp"
#include "tools/program_help.hpp"

namespace {

using namespace quorix::implementers;

constexpr char kName[] = "quorix768_katcheck";

constexpr quorix::tools::ProgramHelp kHelp{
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
    "on with the next record.  A summary line follows for each file.  Long\n"
    "records show their progress on standard error when it is a terminal.\n"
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
    if (bits % 8 != 0) m.back() &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
}

bool hash(const uint8_t *m, uint64_t bits, uint8_t digest[kDigestBytes]) {
    quorix768_state s;
    quorix768_init(&s);
    return quorix768_update_bits(&s, m, bits) == 0 && quorix768_final(&s, digest) == 0;
}

// ------------------------------------------------------------- Progress
// One line on standard error, rewritten, while a long record is checked.
struct Progress {
    bool on = isatty(STDERR_FILENO) != 0;
    bool shown = false;
    void show(const std::string &where, uint64_t done, uint64_t total) {
        if (!on) return;
        std::fprintf(stderr, "\r%s: %3d%%", where.c_str(), static_cast<int>(100 * done / total));
        std::fflush(stderr);
        shown = true;
    }
    void clear() {
        if (!shown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown = false;
    }
};
Progress g_progress;

// ------------------------------------------------------------- Messages

// KAT_2_12's messages: the message of i bits is the generator's request
// i + 1, so all of them are drawn once, in order, the first time one is needed.
class ShortMessages {
public:
    const std::vector<uint8_t> &of(uint64_t bits) {
        draw();
        return messages_[bits];
    }
    // The length whose message is `m`, if there is one of m's byte count.
    bool length_of(const std::vector<uint8_t> &m, uint64_t &bits) {
        draw();
        const auto it = by_content_.find(std::string(m.begin(), m.end()));
        if (it == by_content_.end()) return false;
        bits = it->second;
        return true;
    }

private:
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
    g_progress.clear();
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
    g_progress.clear();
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

class Checker {
public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    void wrong(const Record &r, std::size_t line, const std::string &field,
               const std::string &should) {
        std::printf("%s:%zu: Msg_Len = %s: %s is wrong, should be %s\n", file_.c_str(), line,
                    r.len_text.c_str(), field.c_str(), should.c_str());
        bad_ = true;
    }
    void note(const Record &r, std::size_t line, const std::string &text) {
        std::printf("%s:%zu: Msg_Len = %s: %s\n", file_.c_str(), line, r.len_text.c_str(),
                    text.c_str());
        bad_ = true;
    }
    void malformed(std::size_t line, const std::string &what) {
        std::printf("%s:%zu: malformed record: %s\n", file_.c_str(), line, what.c_str());
        ++malformed_;
    }
    void failed(const std::string &what) {
        std::fprintf(stderr, "%s: %s: %s\n", kName, file_.c_str(), what.c_str());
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

    // Reads and checks the whole file; false when it cannot be read.
    bool run() {
        const bool is_stdin = std::strcmp(file_.c_str(), "-") == 0;
        std::FILE *f = is_stdin ? stdin : std::fopen(file_.c_str(), "rb");
        if (f == nullptr) {
            failed(std::strerror(errno));
            return false;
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
            failed(std::strerror(e));
            return false;
        }
        if (!line.empty()) lines.push_back(std::move(line));

        std::size_t i = 0;
        while (i < lines.size()) {
            if (lines[i].empty()) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            Record r;
            std::string what;
            if (parse(lines, i, r, what)) {
                ++records_;
                bad_ = false;
                r.full ? check_full(r) : check_partial(r);
                if (bad_) ++wrong_;
            } else {
                malformed(i + 1, what);
                // Go on at the next record's first line.
                i = std::max(i, start + 1);
                while (i < lines.size() && lines[i].rfind("Msg_Len = ", 0) != 0) ++i;
            }
        }
        if (records_ == 0 && malformed_ == 0) {
            std::printf("%s: no KAT records\n", file_.c_str());
            return false;
        }
        std::printf("%s: %zu record%s, %zu wrong, %zu malformed\n", file_.c_str(), records_,
                    records_ == 1 ? "" : "s", wrong_, malformed_);
        return wrong_ == 0 && malformed_ == 0 && !trouble_;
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

    std::string file_;
    std::size_t records_ = 0, wrong_ = 0, malformed_ = 0;
    bool bad_ = false;      // the record being checked has a finding
    bool trouble_ = false;  // something could not be read or hashed
};

}  // namespace

int main(int argc, char **argv) {
    if (const auto status = quorix::tools::answer_help_or_version(argc, argv, kHelp))
        return *status;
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
    bool all_right = true;
    for (int i = first; i < argc; ++i) {
        Checker checker(argv[i]);
        all_right = checker.run() && all_right;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kName,
                     std::strerror(errno));
        return 1;
    }
    return all_right ? 0 : 1;
}
