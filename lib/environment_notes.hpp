// What a program on the library says about the library's environment: why
// it cannot use an implementation a user names (--impl, QUORIX768_IMPL), and
// the --version notes of quorix768sum and kat_auto, from the same reading of
// the environment as the library's own (common/environment.hpp).
//
// Header-only over the library's C interface: a program that includes it
// links the library.
#pragma once

#include <cstddef>
#include <cstring>

#include "common/cpu_features.hpp"
#include "common/environment.hpp"
#include "quorix/quorix768.h"
#include "quorix_known_implementations.h"

namespace quorix::library {
namespace {

inline constexpr char kUnknownImplementation[] = "unknown implementation";
inline constexpr char kCannotRun[] = "this processor cannot run it";
inline constexpr char kUnknownFeature[] = "unknown feature name";

// Why the library cannot hash with the implementation `name`, or nullptr
// when it can.  A name of the package that this build does not hold, or that
// this processor lacks the features for, is not a typo: every row's name is
// known (quorix_known_implementations.h), built here or not.
inline const char *implementation_refusal(const char *name) {
    static constexpr const char *kKnown[] = {QUORIX_KNOWN_IMPLEMENTATION_LIST};
    if (quorix768_supported(name)) return nullptr;
    for (const char *known : kKnown)
        if (std::strcmp(known, name) == 0) return kCannotRun;
    return kUnknownImplementation;
}

// Calls note(what, value, length, reason) for each value of the library's
// environment that it ignored, to be shown as `what` followed by the quoted
// value, " ignored: " and the reason.  `in_use` is the implementation the
// library chose.
template <class Note>
inline void environment_notes(const char *in_use, Note &&note) {
    const environment::Setting impl = environment::read_setting("QUORIX768_IMPL");
    if (impl.ignored != nullptr) {
        note("QUORIX768_IMPL=", impl.text, std::strlen(impl.text), impl.ignored);
    } else if (impl.text != nullptr && std::strcmp(impl.text, in_use) != 0) {
        const char *why = implementation_refusal(impl.text);
        note("QUORIX768_IMPL=", impl.text, std::strlen(impl.text), why ? why : kCannotRun);
    }
    const environment::Setting disable = environment::read_setting("QUORIX768_CPU_DISABLE");
    if (disable.ignored != nullptr)
        note("QUORIX768_CPU_DISABLE=", disable.text, std::strlen(disable.text), disable.ignored);
    cpu::for_each_disabled_name(
        disable.taken(), [&](const char *name, std::size_t length, uint32_t bits) {
            if (bits == 0 && length != 0)
                note("QUORIX768_CPU_DISABLE: ", name, length, kUnknownFeature);
        });
}

}  // namespace
}  // namespace quorix::library
