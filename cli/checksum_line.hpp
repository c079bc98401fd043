// The text of quorix768sum's checksum lines: writing them (with the file name
// escaped so that every line stays one line) and reading them back from a
// check file.  Plain functions over byte buffers, so that the tests and the
// fuzz target call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorix/quorix768.h"

namespace quorix::cli {

// The algorithm's tag in BSD-style lines: "QUORIX768 (name) = hex".
inline constexpr std::string_view kTag = "QUORIX768";
// The tag of a digest of the first N bits: "QUORIX768-BITS=N (name) = hex".
// Spelt with "BITS=" so that N cannot be read as a digest length, the way
// "-256" is read in other tools' tags.
inline constexpr std::string_view kBitsTag = "QUORIX768-BITS=";
inline constexpr std::size_t kHexDigits = 2 * QUORIX768_DIGEST_BYTES;

// How a computed checksum is written.
enum class LineForm {
    text,    // "hex  name"
    binary,  // "hex *name"
    tag,     // "QUORIX768 (name) = hex"
    bits,    // "QUORIX768-BITS=N (name) = hex": the first N bits of the file
};

// Appends one output line for `name`, ended by '\n', or by '\0' when `zero`;
// `bits` is the N of LineForm::bits and unused by the other forms.
// Unless `zero`, a name holding a backslash, a line feed or a carriage return
// is written escaped (\\, \n, \r) and the line begins with a backslash, so a
// reader can tell it from a name that really holds those two characters.
void append_checksum_line(std::string &out, const unsigned char digest[QUORIX768_DIGEST_BYTES],
                          std::string_view name, LineForm form, bool zero, uint64_t bits = 0);

// Appends "name: <verdict>\n" for --check.  As GNU sha512sum does, only a
// name with a line feed in it is escaped (and the line then begins with a
// backslash): that is the character that would break the output into lines.
void append_check_result(std::string &out, std::string_view name, std::string_view verdict);

// Reads the decimal number at the start of `text`, digits only, up to `max`:
// the N of the bits tag and the numbers of the command line.  Returns the
// number of digits read, or 0 when there is none or the number is over `max`
// (`value` is then unchanged).
std::size_t parse_decimal(std::string_view text, uint64_t max, uint64_t &value);

// What one line of a check file holds.
enum class CheckLineKind {
    entry,      // a checksum and a file name
    skip,       // an empty line or a comment ('#' in the first column)
    malformed,  // anything else
};

struct CheckLine {
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    std::string name;  // unescaped; never empty, never holds a NUL
    LineForm form;     // binary: the '*' marker of "hex *name"
    uint64_t bits;     // the N of LineForm::bits, 0 for the other forms
};

// The untagged lines come in two forms that a name can make look alike:
// "hex  name" and "hex *name" (a marker after the blank), and "hex name"
// (one blank, as other tools write).  As in sha512sum, the first untagged
// line of a run decides which form the later ones take, and a line of the
// other form is malformed: a file renamed to begin with a blank or '*'
// cannot make a line name another file.
enum class UntaggedForm { undecided, marker, one_blank };

// Parses one line of a check file: the `len` bytes at `line`, without the
// line feed that ended it; one carriage return before the line feed is
// dropped, so files written on Windows read the same.  Accepts the lines
// append_checksum_line writes in all four forms (hex digits in either case,
// blanks before the line, blanks around '=' in the tag forms; N of the bits
// form in decimal, 0 to 2^64 - 1), and the one-blank form; the blank after
// the digest may be a tab.  `untagged` carries the untagged form from line
// to line (nullptr: the line is read on its own).  Reads exactly `len`
// bytes, any bytes; `out` holds the result only for an entry.
CheckLineKind parse_check_line(const char *line, std::size_t len, CheckLine *out,
                               UntaggedForm *untagged = nullptr);

}  // namespace quorix::cli
