#include "cli/check_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/checksum_line.hpp"
#include "cli/quote.hpp"
#include "support/line_reader.hpp"
#include "support/platform.hpp"

namespace quorix::cli {

bool CheckCounts::passed(bool strict) const {
    return proper != 0 && matched != 0 && mismatched == 0 && unreadable == 0 &&
           (!strict || malformed == 0);
}

namespace {

// A line longer than any checksum line of an openable file can be is
// malformed, and is not kept: a file without line feeds cannot fill the
// memory.
constexpr std::size_t kMaxLine = 16 * 1024;

std::string warning(uint64_t n, const char *one, const char *many) {
    return "WARNING: " + std::to_string(n) + " " + (n == 1 ? one : many);
}

// The verdict on one listed file, counted and (unless --status) printed.
// False when the run is abandoned.
bool report_entry(const std::string &name, const unsigned char *expected, const HashResult &r,
                  const Options &opt, CheckCounts &c, Output &out) {
    const char *verdict = nullptr;
    switch (r.status) {
        case HashResult::Status::ok:
            if (std::memcmp(expected, r.digest, QUORIX768_DIGEST_BYTES) == 0) {
                ++c.matched;
                if (!opt.quiet) verdict = "OK";
                break;
            }
            [[fallthrough]];
        case HashResult::Status::too_short:  // shorter than its line's N bits
            ++c.mismatched;
            verdict = "FAILED";
            break;
        case HashResult::Status::failed:
            if (opt.ignore_missing && r.error == ENOENT) return true;
            out.diag(quote_name(name) + ": " + std::strerror(r.error));
            ++c.unreadable;
            verdict = "FAILED open or read";
            break;
        case HashResult::Status::stopped:
            return false;
    }
    if (verdict != nullptr && !opt.status_only) append_check_result(out.text(), name, verdict);
    return out.end_item();
}

// Closes a check file this program opened; standard input stays open.
struct Closer {
    int fd;
    bool owned;
    ~Closer() {
        if (owned) close(fd);
    }
};

}  // namespace

void report_counts(const CheckCounts &c, const Options &opt, const std::string &shown,
                   Output &out) {
    if (c.proper == 0) {
        out.diag(shown + ": no properly formatted checksum lines found");
        return;
    }
    if (opt.status_only) return;
    if (c.malformed != 0)
        out.diag(
            warning(c.malformed, "line is improperly formatted", "lines are improperly formatted"));
    if (c.unreadable != 0)
        out.diag(warning(c.unreadable, "listed file could not be read",
                         "listed files could not be read"));
    if (c.mismatched != 0)
        out.diag(warning(c.mismatched, "computed checksum did NOT match",
                         "computed checksums did NOT match"));
    if (opt.ignore_missing && c.matched == 0) out.diag(shown + ": no file was verified");
}

bool check_file(const std::string &file, const Options &opt, OrderedJobs &jobs, Output &out,
                UntaggedForm &untagged, bool &write_failed) {
    const bool is_stdin = file == "-";
    const std::string shown = quote_name(is_stdin ? "standard input" : file);
    const int fd =
        is_stdin ? STDIN_FILENO : support::platform::open_for_reading(file.c_str(), true);
    if (fd < 0) {
        out.diag(quote_name(file) + ": " + std::strerror(errno));
        return false;
    }
    const Closer closer{fd, !is_stdin};

    // The reports run after this function's loop has moved on, so what they
    // share lives on the heap.
    auto counts = std::make_shared<CheckCounts>();
    support::LineReader reader(support::LineReader::from_descriptor(fd), kMaxLine,
                               support::LineReader::LongLines::skip);
    std::string text;
    CheckLine parsed;
    while (reader.next(text)) {
        const uint64_t line_number = reader.number();
        CheckLineKind kind = reader.too_long()
                                 ? CheckLineKind::malformed
                                 : parse_check_line(text.data(), text.size(), &parsed, &untagged);
        // "-" names standard input, which is already the check file.
        if (kind == CheckLineKind::entry && is_stdin && parsed.name == "-")
            kind = CheckLineKind::malformed;
        bool added = true;
        if (kind == CheckLineKind::malformed) {
            added = jobs.add([&opt, &out, counts, shown, line_number] {
                ++counts->malformed;
                if (opt.warn)
                    out.diag(shown + ": " + std::to_string(line_number) +
                             ": improperly formatted QUORIX768 checksum line");
                return out.error() == 0;
            });
        } else if (kind == CheckLineKind::entry) {
            ++counts->proper;
            HashSettings settings = opt.hash;
            if (parsed.form == LineForm::bits) {
                settings.limit_bits = true;
                settings.bits = parsed.bits;
            }
            auto expected = std::make_shared<std::vector<unsigned char>>(
                parsed.digest, parsed.digest + QUORIX768_DIGEST_BYTES);
            const std::string name = parsed.name;
            added = jobs.add(
                name, settings, [&opt, &out, counts, name, expected](const HashResult &result) {
                    return report_entry(name, expected->data(), result, opt, *counts, out);
                });
        }
        if (!added) {
            write_failed = true;
            return false;
        }
    }
    if (!jobs.finish()) {
        write_failed = true;
        return false;
    }
    // As sha512sum says it, without the reason (a directory, a closed
    // standard input): the lines before it are checked, no summary follows.
    if (reader.error() != 0) {
        out.diag(shown + ": read error");
        return false;
    }
    report_counts(*counts, opt, shown, out);
    return counts->passed(opt.strict);
}

}  // namespace quorix::cli
