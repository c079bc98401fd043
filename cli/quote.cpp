#include "cli/quote.hpp"

#include <vector>

#include "support/platform.hpp"

namespace quorix::cli {

namespace {

// One character of the name: `len` bytes at `pos`, printed as they are or
// escaped byte by byte.
struct Unit {
    std::size_t pos, len;
    bool escape;
};

// Bytes that a shell would take as syntax.  ':' is not one, but it would
// make "program: name: reason" ambiguous.
bool is_shell_special(char c) {
    return c != '\0' &&
           std::string_view(" !\"$&()*;<=>?[\\^`|':").find(c) != std::string_view::npos;
}

// Bytes that are as harmless between double quotes as between single ones.
bool is_quote_neutral(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return c != '\0' && std::string_view(" %+,-./:@]_'").find(c) != std::string_view::npos;
}

void append_escape(std::string &out, unsigned char c) {
    static constexpr char kLetters[] = "abtnvfr";  // \a is 7, ... \r is 13
    out += '\\';
    if (c >= 7 && c <= 13) {
        out += kLetters[c - 7];
    } else {
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
}

}  // namespace

std::string quote_name(std::string_view name) {
    if (name.empty()) return "''";

    std::vector<Unit> units;
    bool needs_quotes = false, has_single_quote = false, all_neutral = true;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            const bool control = c < 0x20 || c == 0x7f;
            units.push_back({i, 1, control});
            needs_quotes = needs_quotes || control || is_shell_special(static_cast<char>(c)) ||
                           (i == 0 && (c == '#' || c == '~')) ||
                           (name.size() == 1 && (c == '{' || c == '}'));
            has_single_quote = has_single_quote || c == '\'';
            all_neutral = all_neutral && !control && is_quote_neutral(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t n = support::platform::printable_character(name.substr(i));
        if (n == 0) {
            // Not a printable character here: escape its first byte and
            // look at the next one afresh.
            units.push_back({i, 1, true});
            needs_quotes = true;
            all_neutral = false;
            ++i;
        } else {
            units.push_back({i, n, false});
            i += n;
        }
    }
    if (!needs_quotes) return std::string(name);
    if (has_single_quote && all_neutral) {
        std::string out(1, '"');
        out.append(name);
        out += '"';
        return out;
    }

    std::string out = "'";
    bool in_dollar_quote = false;  // inside $'...' after an escaped byte
    for (const Unit &u : units) {
        if (u.escape) {
            if (!in_dollar_quote) out += "'$'";
            in_dollar_quote = true;
            append_escape(out, static_cast<unsigned char>(name[u.pos]));
        } else if (name[u.pos] == '\'') {
            out += "'\\''";
            in_dollar_quote = false;
        } else {
            if (in_dollar_quote) out += "''";
            in_dollar_quote = false;
            out.append(name.substr(u.pos, u.len));
        }
    }
    out += '\'';
    return out;
}

}  // namespace quorix::cli
