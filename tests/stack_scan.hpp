// What a call leaves on the stack below its caller once it has returned.
// The stack below is cleared first, the call runs under a frame of 1 KiB (so
// that the scan's own frame, which takes the same place, lies above the
// call's), and the scan then reads what lies below that kilobyte without
// writing it.  The kilobyte itself holds the frames of the scan and of the
// helper, into which they save the test's registers, and the test may have
// held a secret there while it worked out what to look for.  A later call's
// frame lies over the memory the finished call used.
//
// Secrets are searched for in pieces of 8 bytes at every byte offset: a
// compiler spills a register's word (or a vector register's) to any
// position, and a piece of 8 random bytes is found by chance with a chance
// of about 2^-48 in the 64 KiB read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.hpp"

namespace quorix::test {

inline constexpr std::size_t kStackScan = 64 * 1024;
inline constexpr std::size_t kOwnFrames = 1024;  // below the caller, not scanned

// Clears the stack below, so that only what comes after is found there.
__attribute__((noinline)) inline void clear_stack_below() {
    volatile uint8_t area[kStackScan + 4096];
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// f() under a frame of 1 KiB; returns what f returns.
template <class F>
__attribute__((noinline)) int deep_in_the_stack(F &&f) {
    volatile uint8_t depth[kOwnFrames];
    depth[0] = 0;
    return f() + depth[0];
}

// Bytes that must not be found below the caller, named for the message.
struct Secret {
    std::string what;
    Bytes bytes;
};

// The forms other than its cells in order in which an implementation keeps a
// state in memory while it hashes (a bitsliced form, say), as secrets named
// after `whose`.  An implementation's tests folder that knows such a form
// adds a unit to lib_tests that registers it, so that the scans look for
// those bytes too:
//     const quorix::test::RegisterStateForms registered(kImplementation.name, forms);
using StateForms = std::vector<Secret> (*)(const state_4x4 &s, const std::string &whose);

struct StateFormsEntry {
    const char *implementation;
    StateForms forms;
};

inline std::vector<StateFormsEntry> &state_forms_registry() {
    static std::vector<StateFormsEntry> registry;
    return registry;
}

struct RegisterStateForms {
    RegisterStateForms(const char *implementation, StateForms forms) {
        state_forms_registry().push_back({implementation, forms});
    }
};

// The other forms of `s` in implementation `name`, as registered.
inline std::vector<Secret> other_state_forms(const char *name, const state_4x4 &s,
                                             const std::string &whose) {
    std::vector<Secret> out;
    for (const StateFormsEntry &e : state_forms_registry())
        if (std::strcmp(e.implementation, name) == 0)
            for (Secret &form : e.forms(s, whose)) out.push_back(std::move(form));
    return out;
}

// The 8-byte pieces of the secrets, sorted for the search.  A secret shorter
// than 8 bytes has no piece; the last piece of a longer one ends at its end.
class SecretPieces {
public:
    explicit SecretPieces(const std::vector<Secret> &secrets) : secrets_(secrets) {
        for (std::size_t s = 0; s < secrets.size(); ++s) {
            const Bytes &b = secrets[s].bytes;
            std::vector<std::size_t> offsets;
            for (std::size_t at = 0; at + 8 <= b.size(); at += 8) offsets.push_back(at);
            if (b.size() > 8 && b.size() % 8 != 0) offsets.push_back(b.size() - 8);
            for (std::size_t at : offsets) {
                uint64_t word;
                std::memcpy(&word, b.data() + at, 8);
                pieces_.push_back({word, s, at});
            }
        }
        std::sort(pieces_.begin(), pieces_.end(),
                  [](const Piece &a, const Piece &b) { return a.word < b.word; });
    }

    // What the copy of the stack holds of them: "" for nothing, otherwise
    // the first piece found and where (the copy ends `above` bytes below
    // the caller).
    std::string found_in(const uint8_t *copy, std::size_t size, std::size_t above) const {
        for (std::size_t at = 0; at + 8 <= size; ++at) {
            uint64_t word;
            std::memcpy(&word, copy + at, 8);
            const auto it = std::lower_bound(pieces_.begin(), pieces_.end(), word,
                                             [](const Piece &p, uint64_t w) { return p.word < w; });
            if (it != pieces_.end() && it->word == word)
                return secrets_[it->secret].what + ", bytes " + std::to_string(it->offset) +
                       " to " + std::to_string(it->offset + 7) + ", " +
                       std::to_string(size - at + above) + " bytes below the caller";
        }
        return "";
    }

private:
    struct Piece {
        uint64_t word;
        std::size_t secret, offset;
    };
    std::vector<Secret> secrets_;
    std::vector<Piece> pieces_;
};

// What the stack below the caller holds of `pieces`: "" for nothing.  The
// copy is taken before anything else is called.  Not instrumented: the scan
// reads below the stack pointer, through frames whose redzones an address
// sanitizer may still mark.
__attribute__((noinline, no_sanitize("address"))) inline std::string stack_below_holds(
    const SecretPieces &pieces) {
    static uint8_t copy[kStackScan - kOwnFrames];
    const auto *top = static_cast<const volatile uint8_t *>(__builtin_frame_address(0));
    const volatile uint8_t *low = top - kStackScan;
    for (std::size_t i = 0; i < sizeof copy; ++i) copy[i] = low[i];
    return pieces.found_in(copy, sizeof copy, kOwnFrames);
}

// The final state of a message in memory, as the one-shot core leaves it.
inline state_4x4 final_state(const Implementation &impl, const Bytes &msg) {
    Bytes prepared(msg.size() + 256, 0);
    std::memcpy(prepared.data(), msg.data(), msg.size());
    prepared[msg.size()] = 0x80;
    alignas(64) state_4x4 work;
    Bytes d(96);
    impl.quorix_768(prepared.data(), 8 * msg.size(), d.data(), &work);
    return work;
}

// What the digest does not show of a final state in implementation `name`:
// the cells that are not part of it, as bytes in memory, and every other
// form the implementation keeps the state in.
inline std::vector<Secret> final_state_secrets(const char *name, const state_4x4 &s,
                                               const std::string &whose) {
    std::vector<Secret> secrets = other_state_forms(name, s, whose);
    for (int i : {1, 2, 4, 5, 7, 8, 10, 11, 12, 14}) {
        const auto *p = reinterpret_cast<const uint8_t *>(&s.cell[i]);
        secrets.push_back({whose + " cell " + std::to_string(i), Bytes(p, p + 16)});
    }
    return secrets;
}

}  // namespace quorix::test
