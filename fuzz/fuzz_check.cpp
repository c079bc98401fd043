// libFuzzer target: quorix768sum's check-line parser on any bytes, each line
// in a buffer of exactly its size, so that AddressSanitizer sees a read past
// it.  An entry it accepts must also survive the round trip: written back in
// its own form (the bits tag with its N) and parsed again, it gives the same
// form, N, digest and name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/checksum_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace quorix::cli;
    const std::vector<char> line(data, data + size);
    CheckLine entry;
    if (parse_check_line(line.data(), line.size(), &entry) != CheckLineKind::entry) return 0;
    if (entry.name.empty() || entry.name.find('\0') != std::string::npos) std::abort();

    if (entry.form != LineForm::bits && entry.bits != 0) std::abort();

    std::string written;
    append_checksum_line(written, entry.digest, entry.name, entry.form, false, entry.bits);
    written.pop_back();  // the line feed
    const std::vector<char> again_line(written.begin(), written.end());
    CheckLine again;
    if (parse_check_line(again_line.data(), again_line.size(), &again) != CheckLineKind::entry ||
        again.name != entry.name || again.form != entry.form || again.bits != entry.bits ||
        std::memcmp(again.digest, entry.digest, sizeof again.digest) != 0)
        std::abort();
    return 0;
}
