// libFuzzer target: quorix768sum's check-line parser on any bytes, each line
// in a buffer of exactly its size, so that AddressSanitizer sees a read past
// it.  An entry it accepts must also survive the round trip: written back in
// its own form and parsed again, it gives the same digest and name.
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

    const LineForm form = entry.tag_form ? LineForm::tag
                          : entry.binary ? LineForm::binary
                                         : LineForm::text;
    std::string written;
    append_checksum_line(written, entry.digest, entry.name, form, false);
    written.pop_back();  // the line feed
    const std::vector<char> again_line(written.begin(), written.end());
    CheckLine again;
    if (parse_check_line(again_line.data(), again_line.size(), &again) != CheckLineKind::entry ||
        again.name != entry.name ||
        std::memcmp(again.digest, entry.digest, sizeof again.digest) != 0)
        std::abort();
    return 0;
}
