// quorix768_vectors: writes the package's JSON test vectors (hash and HMAC
// cases) to standard output, or to FILE, replacing it only once it is whole.
// The file in the repository is this program's output; the tests regenerate
// it and compare.  Exit status 0 when the vectors were written, 1 otherwise.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "implementers/hex.hpp"
#include "quorix/quorix768.h"
#include "support/platform.hpp"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "test_pattern.hpp"

namespace {

using quorix::implementers::to_hex;

constexpr char kName[] = "quorix768_vectors";

constexpr quorix::support::ProgramHelp kHelp{
    kName, "[FILE]",
    "Writes the JSON test vectors of Quorix_768 (hash and HMAC cases, each with\n"
    "an id, a comment and flags) to standard output, or to FILE, which is\n"
    "replaced only once the new text is complete.  The schema is described in\n"
    "the README's section \"For implementers\".\n"
    "Exit status: 0 when the vectors were written, 1 otherwise.\n",
    1};

// Messages of up to this many bytes are given in hex, longer ones by the
// pattern and their length.
constexpr uint64_t kMaxHexBytes = 1024;

// Rounds up without adding 7 to bits, which could wrap: 16 bits give 2 bytes, 17 give 3.
uint64_t bytes_of(uint64_t bits) { return bits / 8 + (bits % 8 != 0); }

// The first ceil(bits / 8) bytes of the test pattern, the bits of the last
// byte beyond the message cleared.
std::vector<uint8_t> pattern_message(uint64_t bits) {
    std::vector<uint8_t> m(bytes_of(bits));
    quorix::tools::fill_test_pattern(m.data(), m.size());
    // The test also protects the empty message, where back() would be undefined. For 13 bits the
    // mask is 0xF8: by the formula written into the JSON, byte 1 is 0x94 and becomes 0x90.
    if (bits % 8 != 0) m.back() &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
    return m;
}

// Gives a JSON array, [] for no items. Nothing is escaped, so items must hold no quotes,
// backslashes or control characters; the callers pass fixed flag names.
std::string quoted_list(const std::vector<std::string> &items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", \"" : "\"") + items[i] + "\"";
    return s + "]";
}

// Appends one object of the "hash" array. The digest is computed first, so a failing call leaves
// `out` as it was. `last` drops the comma after the object, which JSON does not allow at the end
// of an array.
bool hash_case(std::string &out, uint64_t bits, bool last) {
    const std::vector<uint8_t> m = pattern_message(bits);
    quorix768_state s;
    quorix768_init(&s);
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    if (quorix768_update_bits(&s, m.data(), bits) != 0 || quorix768_final(&s, digest) != 0)
        return false;

    const uint64_t length = m.size();
    // The padding bit always needs room after the message: 504 bits are 63 bytes and fit in one
    // block, while 505 already occupy 64 bytes and take two.
    const uint64_t blocks = length / 64 + 1;
    const unsigned r = static_cast<unsigned>(bits % 8);
    std::vector<std::string> flags;
    std::string comment =
        std::to_string(bits) + " bits: " + std::to_string(bits / 8) + " whole bytes";
    // Replaces the comment begun above, but the later parts are still appended. The empty message
    // also gets "pad-only-block" below, since its length of 0 is a multiple of 64.
    if (bits == 0) {
        flags.push_back("empty");
        comment = "the empty message";
    }
    if (r != 0) {
        flags.push_back("partial-byte");
        comment += " and the " + std::to_string(r) + " leading bits of the next";
    }
    comment += blocks == 1 ? ", one block" : ", " + std::to_string(blocks) + " blocks";
    // Within 16 bits of a block boundary, from either side: 1008 to 1040 qualify. The first test
    // keeps out 0 to 16 bits, whose remainders would pass although no block has been filled.
    if (bits >= 512 && (bits % 512 <= 16 || bits % 512 >= 512 - 16)) flags.push_back("block-edge");
    // Both cases have bytes that fill whole blocks. At 512 bits the padding bit opens a new block;
    // at 511 it takes the last bit of byte 63, and the block after it is zeros.
    if (length % 64 == 0 && r == 0) {
        flags.push_back("pad-only-block");
        comment += "; the last block holds only the padding bit";
    } else if (length % 64 == 0) {
        flags.push_back("zero-last-block");
        comment += "; the padding bit ends the message's last byte and an all-zero block follows";
    }
    if (blocks > 1) flags.push_back("multi-block");
    if (length > kMaxHexBytes) flags.push_back("pattern");

    out += "    {\n";
    out += "      \"id\": \"hash-" + std::to_string(bits) + "\",\n";
    out += "      \"comment\": \"" + comment + "\",\n";
    out += "      \"flags\": " + quoted_list(flags) + ",\n";
    out += "      \"bits\": " + std::to_string(bits) + ",\n";
    // The same limit as for the "pattern" flag, so that flag tells a reader which member to
    // expect. 8192 bits are exactly 1024 bytes and still given in hex.
    if (length > kMaxHexBytes)
        out += "      \"msg_pattern\": \"dump\",\n";
    else
        out += "      \"msg_hex\": \"" + to_hex(m.data(), m.size()) + "\",\n";
    out += "      \"digest\": \"" + to_hex(digest, sizeof digest) + "\"\n";
    out += last ? "    }\n" : "    },\n";
    return true;
}

// Appends one object of the "hmac" array, computing the MAC first so that a failure adds nothing.
// The branches on key_bytes choose the flag and the wording only; quorix768_hmac gets the key as
// it is, at its full length.
bool hmac_case(std::string &out, std::size_t key_bytes, std::size_t msg_bytes, bool last) {
    std::vector<uint8_t> key(key_bytes);
    // The rule stated as "hmac_key" in the JSON header; the two must change together.
    for (std::size_t i = 0; i < key_bytes; ++i) key[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> msg = pattern_message(8 * static_cast<uint64_t>(msg_bytes));
    uint8_t mac[QUORIX768_DIGEST_BYTES];
    if (quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(), mac) != 0) return false;

    std::vector<std::string> flags;
    std::string comment = std::to_string(key_bytes) + "-byte key ";
    if (key_bytes == 0) {
        flags.push_back("empty-key");
        comment += "(padded with zeros to the block)";
    } else if (key_bytes < QUORIX768_BLOCK_BYTES) {
        flags.push_back("short-key");
        comment += "(padded with zeros to the 64-byte block)";
    } else if (key_bytes == QUORIX768_BLOCK_BYTES) {
        flags.push_back("block-key");
        comment += "(exactly one block)";
    } else {
        flags.push_back("hashed-key");
        comment += "(longer than the block: its 96-byte digest is the key)";
    }
    // Added to the flag chosen above, not instead of it: the 96-byte key carries both "hashed-key"
    // and "digest-length-key".
    if (key_bytes == QUORIX768_DIGEST_BYTES) flags.push_back("digest-length-key");
    comment += ", " + std::to_string(msg_bytes) + "-byte message";
    if (msg_bytes == 0) flags.push_back("empty-message");
    // Lengths 63, 64 and 65 pass. Adding 1 on the left keeps the lower bound inclusive of one byte
    // under the block.
    if (msg_bytes + 1 >= QUORIX768_BLOCK_BYTES && msg_bytes <= QUORIX768_BLOCK_BYTES + 1)
        flags.push_back("block-edge");

    out += "    {\n";
    out += "      \"id\": \"hmac-k" + std::to_string(key_bytes) + "-m" + std::to_string(msg_bytes) +
           "\",\n";
    out += "      \"comment\": \"" + comment + "\",\n";
    out += "      \"flags\": " + quoted_list(flags) + ",\n";
    out += "      \"key_hex\": \"" + to_hex(key.data(), key.size()) + "\",\n";
    out += "      \"msg_hex\": \"" + to_hex(msg.data(), msg.size()) + "\",\n";
    out += "      \"mac\": \"" + to_hex(mac, sizeof mac) + "\"\n";
    out += last ? "    }\n" : "    },\n";
    return true;
}

// Builds the whole document in memory, 83 hash cases and 45 HMAC cases. Order and spacing matter
// as much as the values, because the tests compare this text with the stored file. On false `out`
// holds an unfinished document and must be dropped.
bool make_vectors(std::string &out) {
    std::vector<uint64_t> lengths;
    // Every length up to two bytes, so each count of leftover bits occurs. The three ranges below
    // do the same around 512, 1024 and 2048 bits. Lengths must not repeat, since a case's id is
    // made from its length alone.
    for (uint64_t b = 0; b <= 16; ++b) lengths.push_back(b);
    for (uint64_t b = 503; b <= 521; ++b) lengths.push_back(b);
    for (uint64_t b = 1015; b <= 1033; ++b) lengths.push_back(b);
    for (uint64_t b = 2040; b <= 2064; ++b) lengths.push_back(b);
    // 8192 is the longest message given in hex; the other two exceed kMaxHexBytes and are given by
    // pattern. The last leaves 3 bits in a partial byte.
    for (uint64_t b : {8192, 65536, (1 << 20) + 3}) lengths.push_back(b);
    // Lengths on both sides of the 64-byte block and of the 96-byte digest, with an empty, a
    // one-byte and a long key.
    const std::size_t keys[] = {0, 1, 63, 64, 65, 95, 96, 97, 200};
    const std::size_t messages[] = {0, 3, 63, 64, 65};

    out += "{\n";
    out += "  \"algorithm\": \"Quorix_768\",\n";
    out += "  \"digest_bits\": 768,\n";
    out +=
        "  \"bit_order\": \"bit i of a message is bit 7 - (i mod 8) of byte i / 8 (most "
        "significant "
        "first); a partial last byte is left-aligned, its unused low bits zero\",\n";
    out +=
        "  \"msg_pattern\": \"dump: byte i = (131 * i + 17) mod 256, ceil(bits / 8) bytes, the "
        "last one masked to its leading bits\",\n";
    out += "  \"hmac_key\": \"byte i = i mod 256\",\n";
    out += "  \"hash\": [\n";
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (!hash_case(out, lengths[i], i + 1 == lengths.size())) return false;
    out += "  ],\n";
    out += "  \"hmac\": [\n";
    // The comma is left out only after the last message of the last key, as both loops fill one
    // array.
    for (std::size_t k = 0; k < std::size(keys); ++k)
        for (std::size_t m = 0; m < std::size(messages); ++m)
            if (!hmac_case(out, keys[k], messages[m],
                           k + 1 == std::size(keys) && m + 1 == std::size(messages)))
                return false;
    out += "  ]\n";
    out += "}\n";
    return true;
}

int fail(const std::string &message) {
    quorix::support::platform::put_text(stderr, std::string(kName) + ": " + message + "\n");
    return 1;
}

// Writes `text` to a temporary file beside `path` and renames it over
// `path` once it is complete.  What exists and is no regular file (a device,
// a FIFO) is written into as it is, never replaced.
int write_file(const std::string &path, const std::string &text) {
    namespace platform = quorix::support::platform;
    // A regular file, or a path for which kind_of returns false, goes on to the temporary file
    // below.
    if (platform::FileKind kind;
        platform::kind_of(path.c_str(), kind) && kind != platform::FileKind::regular) {
        std::FILE *f = platform::open_file(path.c_str(), "wb");
        if (f == nullptr) return fail(path + ": " + std::strerror(errno));
        const bool written =
            std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
        // Saved before fclose, which may overwrite errno with its own.
        const int e = errno;
        // fclose comes first in the condition so that the stream is closed even after a failed
        // write. The earlier error is the one reported when both fail.
        if (std::fclose(f) != 0 || !written)
            return fail(path + ": " + std::strerror(written ? errno : e));
        return 0;
    }
    std::string temp;
    std::FILE *f = platform::create_beside(path, temp);
    if (f == nullptr)
        return fail(path + ": cannot create a temporary file beside it: " + std::strerror(errno));
    const bool written =
        std::fwrite(text.data(), 1, text.size(), f) == text.size() && platform::sync_file(f);
    const int e = errno;
    const bool closed = std::fclose(f) == 0;
    // The order is what protects the old file: the temporary one replaces it only after being
    // written, synced and closed without error. Any failure before that leaves `path` untouched.
    if (!written || !closed || !platform::replace_file(temp.c_str(), path.c_str())) {
        // Taken before remove_file, which could change errno. A failed write or sync is reported
        // from e, a failed close or replacement from errno.
        const int err = !written ? e : errno;
        platform::remove_file(temp.c_str());
        return fail(path + ": " + std::strerror(err));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    quorix::support::platform::binary_standard_streams();
    if (argc > 2) return fail("too many arguments (try 'quorix768_vectors --help')");
    quorix::support::platform::Arguments args(argc, argv);
    std::string text;
    // The text is complete before any output begins, so a hashing failure writes nothing and
    // leaves an existing FILE alone.
    if (!make_vectors(text)) return fail("hashing failed");
    if (argc == 2) return write_file(args.argv()[1], text);
    // fwrite may only fill the stream's buffer; without the flush, a full disk could go unnoticed
    // and the status would be 0.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}
