// quorix768sum: the check-line parser and the line writer it must read back,
// the quoting of names in messages, inputs hashed side by side (unequal
// lengths, a failure in a group), the reading of a file whose size changes
// while it is hashed, and the digests the program prints (known answers
// through --bits, the bit order of a partial byte, every implementation on an
// input longer than one read).  The behaviours a user sees (messages,
// statuses, check files) are in cli_tests.sh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/checksum_line.hpp"
#include "cli/hash_input.hpp"
#include "cli/ordered_jobs.hpp"
#include "cli/quote.hpp"
#include "quorix/quorix768.h"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

using cli::CheckLine;
using cli::CheckLineKind;
using cli::LineForm;

const std::string kAbc =
    "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49"
    "d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d8489"
    "7e5892a2";

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Parses `text` from a heap block of exactly its size, so that a read past
// the end shows under AddressSanitizer.
CheckLineKind parse(const std::string &text, CheckLine *out) {
    std::unique_ptr<char[]> exact(new char[text.size() + (text.empty() ? 1 : 0)]);
    std::memcpy(exact.get(), text.data(), text.size());
    return cli::parse_check_line(exact.get(), text.size(), out);
}

struct ParseCase {
    const char *what;
    std::string line;
    CheckLineKind kind;
    std::string name = {};  // for entries
    cli::LineForm form = cli::LineForm::text;
    uint64_t bits = 0;
};

class ParseCheckLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCheckLine, KindNameAndForm) {
    const ParseCase &c = GetParam();
    CheckLine out;
    ASSERT_EQ(parse(c.line, &out), c.kind) << c.what;
    if (c.kind != CheckLineKind::entry) return;
    EXPECT_EQ(out.name, c.name) << c.what;
    EXPECT_EQ(out.form, c.form) << c.what;
    EXPECT_EQ(out.bits, c.bits) << c.what;
    EXPECT_EQ(to_hex(out.digest, 96), kAbc) << c.what;
}

using K = CheckLineKind;
constexpr LineForm kText = LineForm::text, kBinary = LineForm::binary, kTag = LineForm::tag,
                   kBits = LineForm::bits;
const std::string H = kAbc;
const ParseCase kParseCases[] = {
    {"text form", H + "  a b", K::entry, "a b"},
    {"binary form", H + " *a b", K::entry, "a b", kBinary},
    {"tab before the marker", H + "\t a", K::entry, "a"},
    {"blanks before the line", " \t " + H + "  a", K::entry, "a"},
    {"upper-case hex", upper(H) + "  a", K::entry, "a"},
    {"carriage return before the line feed", H + "  a\r", K::entry, "a"},
    {"only one carriage return is dropped", H + "  a\r\r", K::entry, "a\r"},
    {"blanks in the name are kept", H + "   a ", K::entry, " a "},
    {"unescaped backslash taken as it is", H + "  a\\nb", K::entry, "a\\nb"},
    {"escaped name", "\\" + H + "  a\\\\b\\nc\\rd", K::entry, "a\\b\nc\rd"},
    {"escaped tag", "\\QUORIX768 (a\\nb) = " + H, K::entry, "a\nb", kTag},
    {"tag form", "QUORIX768 (a b) = " + H, K::entry, "a b", kTag},
    {"tag, no blanks", "QUORIX768(a)=" + H, K::entry, "a", kTag},
    {"tag, blanks around =", "QUORIX768 (a) \t= \t" + H, K::entry, "a", kTag},
    {"tag, parentheses in the name", "QUORIX768 (a (1)) = " + H, K::entry, "a (1)", kTag},
    {"tag, CRLF", "QUORIX768 (a) = " + H + "\r", K::entry, "a", kTag},
    {"bits tag", "QUORIX768-BITS=3 (a b) = " + H, K::entry, "a b", kBits, 3},
    {"bits tag, N = 0", "QUORIX768-BITS=0 (a) = " + H, K::entry, "a", kBits, 0},
    {"bits tag, N = 2^64 - 1", "QUORIX768-BITS=18446744073709551615 (a) = " + H, K::entry, "a",
     kBits, UINT64_MAX},
    {"bits tag, no blanks", "QUORIX768-BITS=12(a)=" + H, K::entry, "a", kBits, 12},
    {"bits tag, escaped", "\\QUORIX768-BITS=9 (a\\nb) = " + H, K::entry, "a\nb", kBits, 9},
    {"bits tag, CRLF", "QUORIX768-BITS=9 (a) = " + H + "\r", K::entry, "a", kBits, 9},
    {"bits tag, N = 2^64", "QUORIX768-BITS=18446744073709551616 (a) = " + H, K::malformed},
    {"bits tag without N", "QUORIX768-BITS= (a) = " + H, K::malformed},
    {"bits tag, N negative", "QUORIX768-BITS=-1 (a) = " + H, K::malformed},
    {"bits tag, N in hex", "QUORIX768-BITS=0x3 (a) = " + H, K::malformed},
    {"bits tag, blank before N", "QUORIX768-BITS= 3 (a) = " + H, K::malformed},
    {"bits tag, two blanks after N", "QUORIX768-BITS=3  (a) = " + H, K::malformed},
    {"bits tag, lower case", "quorix768-bits=3 (a) = " + H, K::malformed},
    {"a length suffix is no bits tag", "QUORIX768-3 (a) = " + H, K::malformed},
    {"bits tag alone", "QUORIX768-BITS=3", K::malformed},
    {"empty line", "", K::skip},
    {"carriage return alone", "\r", K::skip},
    {"comment", "# " + H + "  a", K::skip},
    {"blank before '#'", " # comment", K::malformed},
    {"blanks only", "  \t", K::malformed},
    {"one hex digit short", H.substr(1) + "  a", K::malformed},
    {"one hex digit over", H + "0  a", K::malformed},
    {"not hex", "g" + H.substr(1) + "  a", K::malformed},
    {"one blank, as other tools write", H + " a b", K::entry, "a b"},
    {"one tab", H + "\ta", K::entry, "a"},
    {"one blank, a name of one byte", H + " a", K::entry, "a"},
    {"one blank, the name '*'", H + " *", K::entry, "*"},
    {"one blank, the name ' '", H + "  ", K::entry, " "},
    {"one blank, escaped", "\\" + H + " a\\nb", K::entry, "a\nb"},
    {"one blank, no name", H + " ", K::malformed},
    {"digest alone", H, K::malformed},
    {"unknown escape", "\\" + H + "  a\\tb", K::malformed},
    {"backslash at the end of an escaped name", "\\" + H + "  a\\", K::malformed},
    {"NUL in the name", H + "  a" + std::string(1, '\0') + "b", K::malformed},
    {"NUL in an escaped name", "\\" + H + "  a" + std::string(1, '\0'), K::malformed},
    {"tag of another algorithm", "QUORIX512 (a) = " + H, K::malformed},
    {"tag, two spaces", "QUORIX768  (a) = " + H, K::malformed},
    {"tag without '='", "QUORIX768 (a) " + H, K::malformed},
    {"tag without ')'", "QUORIX768 (a = " + H, K::malformed},
    {"tag, blank after the digest", "QUORIX768 (a) = " + H + " ", K::malformed},
    {"tag, short digest", "QUORIX768 (a) = " + H.substr(2), K::malformed},
    {"tag, empty name", "QUORIX768 () = " + H, K::malformed},
    {"tag alone", "QUORIX768", K::malformed},
    {"tag and '(' alone", "QUORIX768 (", K::malformed},
    {"backslash alone", "\\", K::malformed},
};
INSTANTIATE_TEST_SUITE_P(Cases, ParseCheckLine, ::testing::ValuesIn(kParseCases));

// The first untagged line of a run decides whether the later ones have a
// marker after the blank ("hex  name", "hex *name") or only one blank
// ("hex name"); a line of the other form is malformed, and after one-blank
// lines a leading ' ' or '*' is part of the name.  Tagged lines decide
// nothing.  Each case is a run of lines and what each gives: the name of an
// entry (with '*' in front for the binary form), or "" for a malformed line.
TEST(ChecksumLine, FirstUntaggedLineDecidesTheFormOfTheRun) {
    const std::string tag = "QUORIX768 (t) = " + H;
    struct {
        const char *what;
        std::vector<std::string> lines, names;
    } cases[] = {
        {"marker, then one blank", {H + "  a", H + " b", H + " *c"}, {"a", "", "*c"}},
        {"one blank, then marker-like names", {H + " b", H + "  a", H + " *c"}, {"b", " a", "*c"}},
        {"one blank, then a tab", {H + " b", H + "\tc"}, {"b", "c"}},
        {"a tab before a marker is the marker form", {H + "\t a", H + " b"}, {"a", ""}},
        {"tagged lines decide nothing", {tag, H + " b", tag, H + "  a"}, {"t", "b", "t", " a"}},
        {"malformed lines decide nothing", {"junk", H.substr(1) + " x", H + " b"}, {"", "", "b"}},
    };
    for (const auto &c : cases) {
        cli::UntaggedForm untagged = cli::UntaggedForm::undecided;
        std::vector<std::string> names;
        for (const std::string &line : c.lines) {
            std::unique_ptr<char[]> exact(new char[line.size()]);
            std::memcpy(exact.get(), line.data(), line.size());
            CheckLine out;
            const CheckLineKind kind =
                cli::parse_check_line(exact.get(), line.size(), &out, &untagged);
            names.push_back(kind != K::entry               ? ""
                            : out.form == LineForm::binary ? "*" + out.name
                                                           : out.name);
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// Whatever name a file has, the line written for it reads back as that name
// and digest, in each form.
TEST(ChecksumLine, WrittenLinesReadBack) {
    const Bytes digest = from_hex(kAbc);
    const std::string names[] = {
        "a",
        "a b",
        " lead",
        "trail ",
        "*star",
        "a\\b",
        "\\",
        "a\nb",
        "\n",
        "cr\r",
        "\r\n",
        "x)",
        "(y)",
        ") = ",
        "\xc3\xa9t\xc3\xa9",
        "#hash",
        "QUORIX768 (z) = 00",
        "\\n",
        "-",
    };
    for (const std::string &name : names) {
        for (LineForm form : {kText, kBinary, kTag, kBits}) {
            const uint64_t bits = form == kBits ? 12345678901234567890u : 0;
            std::string line;
            cli::append_checksum_line(line, digest.data(), name, form, false, bits);
            ASSERT_EQ(line.back(), '\n');
            line.pop_back();
            EXPECT_EQ(line.find('\n'), std::string::npos) << "one line per name";
            CheckLine out;
            ASSERT_EQ(parse(line, &out), K::entry) << line;
            EXPECT_EQ(out.name, name) << line;
            EXPECT_EQ(out.form, form) << line;
            EXPECT_EQ(out.bits, bits) << line;
            EXPECT_EQ(to_hex(out.digest, 96), kAbc);
        }
    }
}

TEST(ChecksumLine, ExactTextOfEachForm) {
    const Bytes d = from_hex(kAbc);
    struct {
        LineForm form;
        bool zero;
        std::string name, expected;
        uint64_t bits = 0;
    } cases[] = {
        {kText, false, "f", kAbc + "  f\n"},
        {kBinary, false, "f", kAbc + " *f\n"},
        {kTag, false, "f", "QUORIX768 (f) = " + kAbc + "\n"},
        {kBits, false, "f", "QUORIX768-BITS=3 (f) = " + kAbc + "\n", 3},
        {kBits, false, "f", "QUORIX768-BITS=0 (f) = " + kAbc + "\n", 0},
        {kText, false, "a\\b\nc\rd", "\\" + kAbc + "  a\\\\b\\nc\\rd\n"},
        {kTag, false, "a\nb", "\\QUORIX768 (a\\nb) = " + kAbc + "\n"},
        {kBits, false, "a\nb", "\\QUORIX768-BITS=8 (a\\nb) = " + kAbc + "\n", 8},
        // -z: NUL-ended, never escaped.
        {kText, true, "a\\b\nc", kAbc + "  a\\b\nc" + std::string(1, '\0')},
        {kTag, true, "a\n", "QUORIX768 (a\n) = " + kAbc + std::string(1, '\0')},
        {kBits, true, "a\n", "QUORIX768-BITS=1 (a\n) = " + kAbc + std::string(1, '\0'), 1},
    };
    for (const auto &c : cases) {
        std::string line;
        cli::append_checksum_line(line, d.data(), c.name, c.form, c.zero, c.bits);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(ChecksumLine, CheckResultsEscapeOnlyNamesWithALineFeed) {
    std::string out;
    cli::append_check_result(out, "a\\b", "OK");
    cli::append_check_result(out, "a\\b\nc\r", "FAILED");
    cli::append_check_result(out, "cr\r", "OK");
    EXPECT_EQ(out, "a\\b: OK\n\\a\\\\b\\nc\\r: FAILED\ncr\r: OK\n");
}

// Lines made by cutting and changing valid ones, each from a block of its
// exact size: the parser must neither crash nor read outside (the
// sanitizer build turns such a read into a failure), and what it accepts
// must be an entry it can describe.
TEST(ChecksumLine, DamagedLinesAreHandled) {
    const Bytes d = from_hex(kAbc);
    std::vector<std::string> seeds;
    for (LineForm form : {kText, kBinary, kTag, kBits}) {
        std::string line;
        cli::append_checksum_line(line, d.data(), "n\\a\nme)", form, false, 1234);
        line.pop_back();
        seeds.push_back(line);
    }
    const char interesting[] = {'\0', '\\', '\r', '\n', ' ', '\t', '*', '(',
                                ')',  '=',  'n',  'Q',  '-', '9',  'B'};
    uint64_t x = 88172645463325252ull;
    auto next = [&x] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
    int entries = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string s = seeds[next() % seeds.size()];
        for (int k = static_cast<int>(next() % 4); k >= 0; --k) {
            const std::size_t at = next() % (s.size() + 1);
            switch (next() % 4) {
                case 0:
                    s = s.substr(0, at);
                    break;
                case 1:
                    s.insert(at, 1, interesting[next() % sizeof interesting]);
                    break;
                case 2:
                    if (at < s.size()) s.erase(at, 1);
                    break;
                default:
                    if (at < s.size()) s[at] = static_cast<char>(next());
            }
        }
        CheckLine out;
        if (parse(s, &out) == K::entry) {
            ++entries;
            EXPECT_FALSE(out.name.empty()) << s;
            EXPECT_EQ(out.name.find('\0'), std::string::npos) << s;
        }
    }
    EXPECT_GT(entries, 0);
}

TEST(QuoteName, AsCoreutilsQuotesNamesInMessages) {
    struct {
        std::string name, quoted;
    } cases[] = {
        {"plain-name_1.txt", "plain-name_1.txt"},
        {"dir/a,b+c%d@e]", "dir/a,b+c%d@e]"},
        {"", "''"},
        {"a b", "'a b'"},
        {"a:b", "'a:b'"},
        {"a$b", "'a$b'"},
        {"b\\s", "'b\\s'"},
        {"#a", "'#a'"},
        {"a#", "a#"},
        {"~a", "'~a'"},
        {"{", "'{'"},
        {"{}", "{}"},
        {"q'uote", "\"q'uote\""},
        {"a'b c", "\"a'b c\""},
        {"a'b$c", "'a'\\''b$c'"},
        {"a#'", "'a#'\\'''"},
        {"n\nl", "'n'$'\\n''l'"},
        {"a\n'b", "'a'$'\\n'\\''b'"},
        {"\x7f", "''$'\\177'"},
        {"a\x01", "'a'$'\\001'"},
        {"\a\b\f\v\t\r\x1b", "''$'\\a\\b\\f\\v\\t\\r\\033'"},
        {"'\xff", "''\\'''$'\\377'"},
    };
    for (const auto &c : cases) EXPECT_EQ(cli::quote_name(c.name), c.quoted) << c.name;
}

TEST(QuoteName, BytesBeyondAsciiFollowTheLocale) {
    const std::string e_acute = "\xc3\xa9";
    const char *old = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(cli::quote_name(e_acute), "''$'\\303\\251'");
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        EXPECT_EQ(cli::quote_name(e_acute), e_acute);
        EXPECT_EQ(cli::quote_name("a'" + e_acute), "\"a'" + e_acute + "\"");
        EXPECT_EQ(cli::quote_name("a\x80"), "'a'$'\\200'") << "invalid UTF-8";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// ------------------------------------------------------------ the program

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorix768sum_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string write_file(const std::string &name, const Bytes &content) {
        const std::string path = dir_ + "/" + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return path;
        if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return path;
    }
    // Runs the program with `args` (already shell-quoted) and returns the
    // digest on its first line: the first field, or the last of a tagged line.
    std::string digest_of(const std::string &args, int expected_status = 0) {
        const std::string cmd = std::string("'") + QUORIX768SUM + "' " + args;
        FILE *p = popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        if (p == nullptr) return {};
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), expected_status) << cmd;
        out = out.substr(0, out.find('\n'));
        if (out.rfind("QUORIX768", 0) == 0) return out.substr(out.rfind(' ') + 1);
        return out.substr(0, out.find(' '));
    }
    std::string dir_;
};

// The known answers, through --bits for every record and also without it for
// whole bytes.
TEST_F(Program, KnownAnswersThroughBits) {
    const auto records = read_known_answers(data_path("quorix_768_kat.txt"));
    ASSERT_FALSE(records.empty());
    for (const KnownAnswer &ka : records) {
        const std::string path = write_file("msg", ka.message);
        EXPECT_EQ(digest_of("--bits " + std::to_string(ka.bits) + " " + path), to_hex(ka.digest))
            << ka.note;
        if (ka.bits % 8 == 0) {
            EXPECT_EQ(digest_of(path), to_hex(ka.digest)) << ka.note;
        }
    }
}

// "printf '\xa0' | quorix768sum --bits 3" is the 3-bit message 1, 0, 1: the
// digest the library gives for it, whatever the unused low bits hold.
TEST_F(Program, PartialByteIsTakenFromTheTop) {
    const unsigned char a0 = 0xa0;
    quorix768_state s;
    quorix768_init(&s);
    ASSERT_EQ(quorix768_update_bits(&s, &a0, 3), 0);
    unsigned char d[96];
    ASSERT_EQ(quorix768_final(&s, d), 0);
    const std::string expected = to_hex(d, 96);
    EXPECT_EQ(digest_of("--bits 3 " + write_file("a0", {0xa0})), expected);
    EXPECT_EQ(digest_of("--bits 3 " + write_file("bf", {0xbf, 0x55})), expected);
    EXPECT_EQ(digest_of("--bits=3 < " + write_file("a0", {0xa0})), expected) << "standard input";
}

// An input of many reads, with an odd length, named and as standard input, in
// every implementation of the build's table that the processor can run, and
// partly through --bits.
TEST_F(Program, EveryImplementationAgreesOnALongInput) {
    const Bytes msg = random_bytes((3 << 20) + 12345, 7);
    const std::string path = write_file("long", msg);
    unsigned char d[96];
    ASSERT_EQ(CryptHash(768, msg.data(), msg.size() * 8, d), 0);
    const uint64_t bits = (1u << 20) * 8 + 13;
    unsigned char p[96];
    ASSERT_EQ(CryptHash(768, msg.data(), bits, p), 0);
    int ran = 0;
    for (const Implementation *entry : implementations()) {
        const char *impl = entry->name;
        if (!quorix768_supported(impl)) continue;
        ++ran;
        const std::string opt = std::string("--impl ") + impl + " ";
        EXPECT_EQ(digest_of(opt + path), to_hex(d, 96)) << impl << ", named";
        EXPECT_EQ(digest_of(opt + "< " + path), to_hex(d, 96)) << impl << ", standard input";
        EXPECT_EQ(digest_of(opt + "--bits " + std::to_string(bits) + " " + path), to_hex(p, 96))
            << impl;
    }
    EXPECT_GE(ran, 2);
}

// Hashes `paths` through the ordered jobs, as the program does, and returns
// the results in the order the reports came out (which must be that of the
// paths).
std::vector<cli::HashResult> hash_all(const std::vector<std::string> &paths, unsigned jobs,
                                      std::size_t lanes, const cli::AfterRead &after_read = nullptr,
                                      const std::vector<cli::HashSettings> &settings = {}) {
    std::vector<cli::HashResult> results;
    std::vector<std::size_t> order;
    {
        cli::OrderedJobs ordered(jobs, lanes, after_read);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const bool added =
                ordered.add(paths[i], settings.empty() ? cli::HashSettings{} : settings[i],
                            [&results, &order, i](const cli::HashResult &r) {
                                results.push_back(r);
                                order.push_back(i);
                                return true;
                            });
            EXPECT_TRUE(added);
        }
        EXPECT_TRUE(ordered.finish());
    }
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i) << "report order";
    EXPECT_EQ(results.size(), paths.size());
    return results;
}

std::string digest_hex(const Bytes &content, uint64_t bits) {
    unsigned char d[96];
    EXPECT_EQ(CryptHash(768, content.data(), bits, d), 0);
    return to_hex(d, 96);
}

// Inputs hashed side by side end at different reads: every lane count, one
// job and two, sizes around a block and a read (empty files, one long among
// short ones), and --bits lengths that end inside a byte mid-group.  Each
// digest must be that of its own file, reported in argument order.
using Lanes = Program;  // for its scratch folder

TEST_F(Lanes, UnequalInputsGiveTheirOwnDigestsInOrder) {
    constexpr std::size_t kRead = cli::ReadBuffer::kBytes;
    const std::size_t sizes[] = {
        0,         1,   63, 64,        65,    kRead - 1, 0, kRead, kRead + 1, 3, 10 * kRead + 5,
        2 * kRead, 100, 0,  kRead / 2, 64 * 3};
    std::vector<std::string> paths;
    std::vector<Bytes> contents;
    std::vector<cli::HashSettings> settings;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        contents.push_back(random_bytes(sizes[i], 100 + static_cast<unsigned>(i)));
        paths.push_back(write_file(std::to_string(i) + ".in", contents.back()));
        cli::HashSettings s;
        // Every third input only up to a length that ends inside a byte.
        if (i % 3 == 2 && sizes[i] != 0) {
            s.limit_bits = true;
            s.bits = sizes[i] * 8 - 3;
        }
        settings.push_back(s);
    }
    for (const unsigned jobs : {1u, 2u}) {
        for (std::size_t lanes = 1; lanes <= 5; ++lanes) {
            const auto results = hash_all(paths, jobs, lanes, nullptr, settings);
            for (std::size_t i = 0; i < results.size(); ++i) {
                const std::string what = "jobs " + std::to_string(jobs) + ", lanes " +
                                         std::to_string(lanes) + ", file " + std::to_string(i);
                ASSERT_EQ(results[i].status, cli::HashResult::Status::ok) << what;
                const uint64_t bits =
                    settings[i].limit_bits ? settings[i].bits : uint64_t{sizes[i]} * 8;
                EXPECT_EQ(to_hex(results[i].digest, 96), digest_hex(contents[i], bits)) << what;
            }
        }
    }
}

// A read that fails in the middle of a group ends that input alone: the
// inputs beside it, before and after it, keep their digests, and the one
// that took its lane too.  So does a missing file among them, and an input
// shorter than its --bits.
TEST_F(Lanes, AFailureInAGroupEndsOnlyThatInput) {
    constexpr std::size_t kRead = cli::ReadBuffer::kBytes;
    const std::size_t sizes[] = {3 * kRead, 5 * kRead + 9, 4 * kRead, 2 * kRead, 7, kRead + 1};
    std::vector<std::string> paths;
    std::vector<Bytes> contents;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        contents.push_back(random_bytes(sizes[i], 200 + static_cast<unsigned>(i)));
        paths.push_back(write_file(std::to_string(i) + ".in", contents.back()));
    }
    const std::size_t failing = 1, missing = 3, too_short = 4;
    paths[missing] += ".missing";
    std::vector<cli::HashSettings> settings(paths.size());
    settings[too_short].limit_bits = true;
    settings[too_short].bits = 8 * sizes[too_short] + 1;
    const std::string failing_path = paths[failing];
    const cli::AfterRead fail_second_read = [&](const cli::HashTask &task, uint64_t so_far) {
        return task.path == failing_path && so_far > kRead ? EIO : 0;
    };
    for (const unsigned jobs : {1u, 2u}) {
        for (const std::size_t lanes : {2u, 4u}) {
            const auto results = hash_all(paths, jobs, lanes, fail_second_read, settings);
            for (std::size_t i = 0; i < results.size(); ++i) {
                const std::string what = "jobs " + std::to_string(jobs) + ", lanes " +
                                         std::to_string(lanes) + ", file " + std::to_string(i);
                const cli::HashResult &r = results[i];
                if (i == failing) {
                    EXPECT_EQ(r.status, cli::HashResult::Status::failed) << what;
                    EXPECT_EQ(r.error, EIO) << what;
                } else if (i == missing) {
                    EXPECT_EQ(r.status, cli::HashResult::Status::failed) << what;
                    EXPECT_EQ(r.error, ENOENT) << what;
                } else if (i == too_short) {
                    EXPECT_EQ(r.status, cli::HashResult::Status::too_short) << what;
                } else {
                    ASSERT_EQ(r.status, cli::HashResult::Status::ok) << what;
                    EXPECT_EQ(to_hex(r.digest, 96), digest_hex(contents[i], sizes[i] * 8)) << what;
                }
            }
        }
    }
}

// An input that turns out, once opened, to be a FIFO (its name was given to
// one after it was asked what it is) waits until the lanes beside it end,
// then is read alone: it must not be opened waiting for its writer beside
// them, nor read before its writer came, which would end it empty.  The
// writer comes only after the other inputs are hashed.
TEST_F(Lanes, AFifoFoundAtOpenIsReadAloneOnceItsWriterCame) {
    constexpr std::size_t kRead = cli::ReadBuffer::kBytes;
    const Bytes before = random_bytes(3 * kRead + 5, 31), after = random_bytes(kRead / 3, 32);
    const Bytes fed = random_bytes(5 * kRead + 1, 33);  // more than a pipe holds
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<cli::HashTask> tasks(3);
    tasks[0].path = write_file("before", before);
    tasks[1].path = fifo;  // not marked alone: as if it had been a file
    tasks[2].path = write_file("after", after);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        usleep(200 * 1000);
        // Without waiting: a reader that is gone fails the test, not hangs it.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0 || fcntl(fd, F_SETFL, 0) != 0) _exit(1);
        std::size_t done = 0;
        while (done < fed.size()) {
            const ssize_t n = write(fd, fed.data() + done, fed.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(done == fed.size() ? 0 : 1);
    }
    std::vector<std::string> finished;
    {
        cli::LaneHasher hasher(3);
        for (cli::HashTask &t : tasks) hasher.start(t);
        const std::atomic<bool> stop{false};
        while (!hasher.idle())
            hasher.step(stop, [&finished](cli::HashTask &t) { finished.push_back(t.path); });
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer was cut off";
    EXPECT_EQ(finished, (std::vector<std::string>{tasks[2].path, tasks[0].path, fifo}));
    const Bytes *contents[] = {&before, &fed, &after};
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_EQ(tasks[i].result.status, cli::HashResult::Status::ok) << tasks[i].path;
        EXPECT_EQ(to_hex(tasks[i].result.digest, 96),
                  digest_hex(*contents[i], contents[i]->size() * 8))
            << tasks[i].path;
    }
}

// A file whose size changes while it is hashed (a log being written or
// rotated, an archive being rewritten): the digest is of the bytes actually
// read, as sha512sum's is, never of bytes that were not in the file.  The
// change is made after the first read, through the reader's hook, so the
// test does not depend on timing.
using HashInput = Program;  // for its scratch folder

TEST_F(HashInput, ResizedWhileHashedGivesTheDigestOfWhatWasRead) {
    constexpr std::size_t kRead = cli::ReadBuffer::kBytes;
    const std::size_t size = 3 * kRead + 777;
    const Bytes original = random_bytes(size, 11);
    const Bytes grown_by = random_bytes(5000, 12);
    struct Case {
        const char *what;
        std::size_t new_size;  // the file's size after the first read
        std::size_t read;      // the bytes then read in all
    } cases[] = {
        {"shrinks within its last page (a mapping would read zeros)", size - 50, size - 50},
        {"shrinks to the middle of what is left", kRead + 1000, kRead + 1000},
        {"shrinks to exactly what was read", kRead, kRead},
        {"shrinks below what was read", 100, kRead},
        {"shrinks to nothing", 0, kRead},
        {"grows", size + grown_by.size(), size + grown_by.size()},
    };
    for (const Case &c : cases) {
        const std::string path = write_file("changing", original);
        bool changed = false;
        const cli::AfterRead resize = [&](const cli::HashTask &, uint64_t so_far) {
            if (changed) return 0;
            changed = true;
            EXPECT_EQ(so_far, kRead) << c.what;
            if (c.new_size > size) {
                FILE *f = std::fopen(path.c_str(), "ab");
                EXPECT_NE(f, nullptr);
                if (f == nullptr) return 0;
                std::fwrite(grown_by.data(), 1, grown_by.size(), f);
                std::fclose(f);
            } else {
                EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(c.new_size)), 0);
            }
            return 0;
        };
        Bytes content = original;
        content.insert(content.end(), grown_by.begin(), grown_by.end());

        const auto results = hash_all({path}, 1, 1, resize);
        EXPECT_TRUE(changed) << c.what;
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(results[0].status, cli::HashResult::Status::ok) << c.what;
        EXPECT_EQ(to_hex(results[0].digest, 96), digest_hex(content, uint64_t{c.read} * 8))
            << c.what;
    }
}

}  // namespace
}  // namespace quorix::test
