// The table of the implementations this build holds: the library's dispatch,
// quorix768_supported, the tests and the fuzz target read it.  Which
// implementations are built for which processor family is said once, by the
// CMake matrix, which writes the list included below (one
// QUORIX_IMPLEMENTATION(name) per built implementation); what each one is and
// needs is said once, by its own entry next to its code.
//
// A target that includes this header links every implementation's core
// (the library, the test binaries, the fuzz target).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"

#define QUORIX_IMPLEMENTATION(ns) QUORIX_DECLARE_IMPLEMENTATION(ns)
#include "quorix_implementation_list.inc"
#undef QUORIX_IMPLEMENTATION

namespace quorix {
namespace {

inline constexpr const Implementation *kImplementations[] = {
#define QUORIX_IMPLEMENTATION(ns) &ns::kImplementation,
#include "quorix_implementation_list.inc"
#undef QUORIX_IMPLEMENTATION
};

inline std::span<const Implementation *const> implementations() { return kImplementations; }

// The entry named `name`, or nullptr.
inline const Implementation *find_implementation(const char *name) {
    if (name == nullptr) return nullptr;
    for (const Implementation *impl : kImplementations)
        if (std::strcmp(impl->name, name) == 0) return impl;
    return nullptr;
}

// Whether this process can run `impl` (processor and operating system).
inline bool runs_here(const Implementation &impl) { return cpu::has(impl.needs); }

}  // namespace
}  // namespace quorix
