// quorix768sum: prints or checks Quorix_768 checksums, with the options and
// messages of GNU sha512sum, plus --bits (hash a bit string), -j (several
// files at once) and --impl (force an implementation).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <new>
#include <string>

#include "cli/check_file.hpp"
#include "cli/checksum_line.hpp"
#include "cli/hash_input.hpp"
#include "cli/options.hpp"
#include "cli/ordered_jobs.hpp"
#include "cli/output.hpp"
#include "cli/quote.hpp"
#include "support/platform.hpp"
#include "support/standard_descriptors.hpp"

namespace {

using namespace quorix::cli;

// Prints the line of one input, or says why it could not be hashed.  False
// when the run is abandoned.
bool report_result(const std::string &name, const HashResult &r, const Options &opt, bool &all_ok,
                   Output &out) {
    switch (r.status) {
        case HashResult::Status::ok: {
            // --bits always records N, so that --check hashes the same bits.
            const LineForm form = opt.bits     ? LineForm::bits
                                  : opt.tag    ? LineForm::tag
                                  : opt.binary ? LineForm::binary
                                               : LineForm::text;
            append_checksum_line(out.text(), r.digest, name, form, opt.zero, opt.hash.bits);
            return out.end_item();
        }
        case HashResult::Status::failed:
            out.diag(quote_name(name) + ": " + std::strerror(r.error));
            break;
        case HashResult::Status::too_short:
            out.diag(quote_name(name) + ": shorter than " + std::to_string(opt.hash.bits) +
                     " bits");
            break;
        case HashResult::Status::stopped:
            return false;
    }
    all_ok = false;
    return out.error() == 0;
}

int compute(const Options &opt, OrderedJobs &jobs, Output &out) {
    bool all_ok = true;
    for (const std::string &name : opt.files) {
        const bool added =
            jobs.add(name, opt.hash, [&opt, &all_ok, &out, name](const HashResult &result) {
                return report_result(name, result, opt, all_ok, out);
            });
        if (!added) return out.write_error();
    }
    if (!jobs.finish()) return out.write_error();
    return all_ok ? 0 : 1;
}

int check(const Options &opt, OrderedJobs &jobs, Output &out) {
    bool all_ok = true, write_failed = false;
    UntaggedForm untagged = UntaggedForm::undecided;
    for (const std::string &file : opt.files) {
        if (!check_file(file, opt, jobs, out, untagged, write_failed)) all_ok = false;
        if (write_failed) return out.write_error();
    }
    return all_ok ? 0 : 1;
}

int run(int argc, char **argv, Output &out) {
    Options opt;
    const int status = parse_options(argc, argv, opt, out);
    if (status >= 0) return status;
    OrderedJobs jobs(opt.jobs);
    int rc = opt.check ? check(opt, jobs, out) : compute(opt, jobs, out);
    if (rc == 1 && out.error() != 0) return rc;  // already reported
    // sha512sum closes standard input when it read it, and says so when that
    // fails: a standard input that was closed from the start.
    const bool read_stdin =
        jobs.read_standard_input() ||
        (opt.check && std::find(opt.files.begin(), opt.files.end(), "-") != opt.files.end());
    if (read_stdin && quorix::support::was_closed_at_start(STDIN_FILENO)) {
        out.diag(std::string("standard input: ") + std::strerror(EBADF));
        rc = 1;
    }
    if (!out.close()) return out.write_error();
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    // Before anything opens a file: setlocale may.
    if (!quorix::support::ensure_standard_descriptors("quorix768sum")) return 1;
    std::setlocale(LC_ALL, "");
    quorix::support::platform::binary_standard_streams();
    Output out("quorix768sum");
    try {
        // Names as UTF-8 from here on, whatever the system gave main.
        quorix::support::platform::Arguments args(argc, argv);
        return run(args.argc(), args.argv(), out);
    } catch (const std::bad_alloc &) {
        out.diag("memory exhausted");
        return 1;
    }
}
