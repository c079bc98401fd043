// quorix768_trace: prints every intermediate value of one Quorix_768 hash.
// Exit status 0 when the whole trace was written, 1 otherwise.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "implementers/hex.hpp"
#include "implementers/trace.hpp"
#include "support/platform.hpp"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"

namespace {

using namespace quorix::implementers;

constexpr char kName[] = "quorix768_trace";

constexpr quorix::support::ProgramHelp kHelp{
    kName, "[--rounds] HEX BITS | [--rounds] --file FILE [BITS]",
    "Prints the intermediate values of the Quorix_768 hash of one message: its\n"
    "bits, every block as absorbed (the last one or two with the padding bit),\n"
    "the state after each step of every round (with --rounds: after each round\n"
    "only), the length injection, the closing rounds with their keys and\n"
    "constants, and the digest.\n"
    "\n"
    "  HEX BITS     the message as hex digits and its length in bits, most\n"
    "               significant bit first: 616263 24 is \"abc\"; HEX holds exactly\n"
    "               ceil(BITS / 8) bytes (\"\" for the empty message)\n"
    "  --file FILE  the message is the bytes of FILE (- for standard input);\n"
    "               BITS, at most 8 times its size, takes only its first bits\n"
    "\n"
    "A state is four lines, one per row; each row holds four cells, [i] then\n"
    "its 16 bytes in memory order (the AES byte order of FIPS 197) as 32 hex\n"
    "digits.  Cell i is row i / 4, column i mod 4.\n"
    "Exit status: 0 when the trace was written, 1 otherwise.\n",
    1};

// Returns the exit status, so that main can report and leave in one statement.
int fail(const std::string &message) {
    quorix::support::platform::put_text(stderr, std::string(kName) + ": " + message + "\n");
    return 1;
}

// For a command line that is malformed, and so worth pointing to the help; input that cannot be
// read or is too short goes to fail directly.
int usage(const std::string &message) { return fail(message + " (try '" + kName + " --help')"); }

// The whole of FILE, or of standard input for "-".
bool read_all(const char *path, std::vector<uint8_t> &out, std::string &error) {
    const bool is_stdin = std::strcmp(path, "-") == 0;
    std::FILE *f = is_stdin ? stdin : quorix::support::platform::open_file(path, "rb");
    if (f == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    uint8_t chunk[1 << 16];
    std::size_t n;
    // A short read does not end the loop, only a count of 0, which means either end of input or an
    // error; ferror below tells them apart. Bytes are appended, so the caller passes an empty
    // vector.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) != 0)
        out.insert(out.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    // The text is built before fclose, which may change errno.
    if (!ok) error = std::string(is_stdin ? "standard input" : path) + ": " + std::strerror(errno);
    // Standard input was not opened here and is left open.
    if (!is_stdin) std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    // Must come before read_all: in Windows' text mode, standard input would turn CR LF into LF
    // and end at ^Z, and the trace would be of another message.
    quorix::support::platform::binary_standard_streams();
    quorix::support::platform::Arguments utf8(argc, argv);
    std::vector<std::string> args(utf8.argv() + 1, utf8.argv() + utf8.argc());
    TraceDetail detail = TraceDetail::steps;
    // Recognised only as the first argument. Erasing it puts --file or HEX at args[0] for both
    // branches below; given after FILE, it would be taken as BITS.
    if (!args.empty() && args[0] == "--rounds") {
        detail = TraceDetail::rounds;
        args.erase(args.begin());
    }

    std::vector<uint8_t> message;
    uint64_t bits = 0;
    if (!args.empty() && args[0] == "--file") {
        if (args.size() < 2 || args.size() > 3)
            return usage("--file takes FILE and optionally BITS");
        std::string error;
        if (!read_all(args[1].c_str(), message, error)) return fail(error);
        const uint64_t available = 8 * static_cast<uint64_t>(message.size());
        // Without BITS the whole input is the message.
        bits = available;
        if (args.size() == 3) {
            if (!parse_count(args[2], bits))
                return usage("BITS must be a decimal number: " + args[2]);
            // For a 3-byte file 24 is accepted and 25 refused, so write_trace never reads past the
            // vector. A smaller count leaves surplus bytes in it, which are not read.
            if (bits > available)
                return fail(args[1] + ": " + args[2] + " bits asked for, the input has only " +
                            std::to_string(available));
        }
    } else {
        if (args.size() != 2) return usage("expected HEX BITS");
        // Checked ahead of parse_hex so that the message can name the offending character; a
        // failure of parse_hex is then reported as an odd number of digits.
        if (const std::size_t bad = args[0].find_first_not_of("0123456789abcdefABCDEF");
            bad != std::string::npos)
            return usage(std::string("not a hex digit: '") + args[0][bad] + "' in " + args[0]);
        if (!parse_hex(args[0], message))
            return usage("not an even number of hex digits: " + args[0]);
        if (!parse_count(args[1], bits)) return usage("BITS must be a decimal number: " + args[1]);
        // Rounds up without adding 7 first, which would wrap for counts near 2^64. 13 bits need 2
        // bytes.
        const uint64_t need = bits / 8 + (bits % 8 != 0);
        // The match must be exact: too few digits would have write_trace read past the vector, and
        // extra ones would be silently ignored.
        if (need != message.size())
            return usage(std::to_string(bits) + " bits take " + std::to_string(need) +
                         " bytes, HEX holds " + std::to_string(message.size()));
    }

    TraceResult result;
    // Part of the trace may already be on standard output when this fails; only the exit status
    // tells that it is incomplete.
    if (!write_trace(stdout, message.data(), bits, detail, result))
        return fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}
