#include "cli/checksum_line.hpp"

namespace quorix::cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_hex(std::string &out, const unsigned char *digest) {
    for (std::size_t i = 0; i < QUORIX768_DIGEST_BYTES; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
}

void append_escaped(std::string &out, std::string_view name) {
    for (char c : name) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Reads exactly kHexDigits hex digits at p (the caller checked the length).
bool parse_hex(const char *p, unsigned char *digest) {
    for (std::size_t i = 0; i < QUORIX768_DIGEST_BYTES; ++i) {
        const int hi = hex_value(p[2 * i]), lo = hex_value(p[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        digest[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

// The file name of an entry.  An escaped line knows only \\, \n and \r; a
// lone backslash at the end is an error.  No name may be empty or hold a NUL:
// neither could be opened, and a NUL would cut the name short so that a
// different file than the one listed would be checked.
bool take_name(const char *p, std::size_t n, bool escaped, std::string &name) {
    if (n == 0) return false;
    name.clear();
    name.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c == '\0') return false;
        if (escaped && c == '\\') {
            if (++i == n) return false;
            switch (p[i]) {
                case '\\':
                    c = '\\';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                default:
                    return false;
            }
        }
        name += c;
    }
    return true;
}

// "(name) = hex" after the tag: the name runs to the last ')' of the line,
// since the hex digits after it cannot hold one.
bool parse_tag_rest(const char *s, std::size_t n, bool escaped, CheckLine *out) {
    std::size_t close = n;
    while (close > 0 && s[close - 1] != ')') --close;
    if (close == 0) return false;
    --close;  // index of the ')'
    std::size_t i = close + 1;
    while (i < n && is_blank(s[i])) ++i;
    if (i == n || s[i] != '=') return false;
    ++i;
    while (i < n && is_blank(s[i])) ++i;
    if (n - i != kHexDigits || !parse_hex(s + i, out->digest)) return false;
    return take_name(s, close, escaped, out->name);
}

// "(name) = hex" after a tag: one blank may come before the '('.
CheckLineKind parse_after_tag(const char *s, std::size_t n, bool escaped, CheckLine *out) {
    std::size_t j = 0;
    if (j < n && s[j] == ' ') ++j;
    if (j == n || s[j] != '(') return CheckLineKind::malformed;
    ++j;
    return parse_tag_rest(s + j, n - j, escaped, out) ? CheckLineKind::entry
                                                      : CheckLineKind::malformed;
}

}  // namespace

std::size_t parse_decimal(std::string_view text, uint64_t max, uint64_t &value) {
    uint64_t v = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        if (v > (max - d) / 10) return 0;
        v = v * 10 + d;
    }
    if (i != 0) value = v;
    return i;
}

void append_checksum_line(std::string &out, const unsigned char digest[QUORIX768_DIGEST_BYTES],
                          std::string_view name, LineForm form, bool zero, uint64_t bits) {
    const bool escape = !zero && name.find_first_of("\\\n\r") != std::string_view::npos;
    const bool tagged = form == LineForm::tag || form == LineForm::bits;
    if (escape) out += '\\';
    if (form == LineForm::tag) {
        out += kTag;
        out += " (";
    } else if (form == LineForm::bits) {
        out += kBitsTag;
        out += std::to_string(bits);
        out += " (";
    } else {
        append_hex(out, digest);
        out += form == LineForm::binary ? " *" : "  ";
    }
    if (escape)
        append_escaped(out, name);
    else
        out += name;
    if (tagged) {
        out += ") = ";
        append_hex(out, digest);
    }
    out += zero ? '\0' : '\n';
}

void append_check_result(std::string &out, std::string_view name, std::string_view verdict) {
    if (name.find('\n') != std::string_view::npos) {
        out += '\\';
        append_escaped(out, name);
    } else {
        out += name;
    }
    out += ": ";
    out += verdict;
    out += '\n';
}

CheckLineKind parse_check_line(const char *line, std::size_t len, CheckLine *out,
                               UntaggedForm *untagged) {
    if (len > 0 && line[0] == '#') return CheckLineKind::skip;
    if (len > 0 && line[len - 1] == '\r') --len;
    if (len == 0) return CheckLineKind::skip;

    std::size_t i = 0;
    while (i < len && is_blank(line[i])) ++i;
    const bool escaped = i < len && line[i] == '\\';
    if (escaped) ++i;
    const char *s = line + i;
    const std::size_t n = len - i;

    const std::string_view head(s, n);
    if (head.substr(0, kBitsTag.size()) == kBitsTag) {
        const std::size_t j = kBitsTag.size();
        const std::size_t digits = parse_decimal(head.substr(j), UINT64_MAX, out->bits);
        if (digits == 0) return CheckLineKind::malformed;
        out->form = LineForm::bits;
        return parse_after_tag(s + j + digits, n - j - digits, escaped, out);
    }
    if (head.substr(0, kTag.size()) == kTag) {
        out->form = LineForm::tag;
        out->bits = 0;
        return parse_after_tag(s + kTag.size(), n - kTag.size(), escaped, out);
    }

    // "hex", one blank, then the marker ' ' or '*' and the name, or the name
    // alone (the one-blank form): a name of one byte, or one that begins with
    // neither marker, is the one-blank form.
    if (n < kHexDigits + 2 || !is_blank(s[kHexDigits])) return CheckLineKind::malformed;
    if (!parse_hex(s, out->digest)) return CheckLineKind::malformed;
    const char *rest = s + kHexDigits + 1;
    std::size_t rest_len = n - kHexDigits - 1;
    const bool one_blank = rest_len == 1 || (rest[0] != ' ' && rest[0] != '*');
    UntaggedForm this_line = UntaggedForm::undecided;
    UntaggedForm &seen = untagged != nullptr ? *untagged : this_line;
    out->form = LineForm::text;
    if (one_blank) {
        if (seen == UntaggedForm::marker) return CheckLineKind::malformed;
        seen = UntaggedForm::one_blank;
    } else if (seen != UntaggedForm::one_blank) {
        // After one-blank lines, a name that begins with ' ' or '*' keeps it.
        seen = UntaggedForm::marker;
        if (rest[0] == '*') out->form = LineForm::binary;
        ++rest;
        --rest_len;
    }
    out->bits = 0;
    return take_name(rest, rest_len, escaped, out->name) ? CheckLineKind::entry
                                                         : CheckLineKind::malformed;
}

}  // namespace quorix::cli
