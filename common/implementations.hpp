// The table of the implementations this build holds: the library's dispatch,
// quorix768_supported, the tests and the fuzz target read it.  Which
// implementations are built for which processor family is said once, by each
// implementation's row in the CMake registry, which writes the list included
// below (one QUORIX_IMPLEMENTATION(name, library namespace) per built
// implementation); what each one is and needs is said by its own entry next
// to its code, which is checked against its row when it compiles.
//
// A target that includes this header links every implementation's core:
// the library (built with QUORIX_LIBRARY_TABLE, whose table names the
// library's own copy of a core where its row keeps one), or quorix768_table
// (the tests, the fuzz target).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"
#include "quorix_known_implementations.h"

#if defined(QUORIX_LIBRARY_TABLE)
#define QUORIX_TABLE_NAMESPACE(name, library_namespace) library_namespace
#else
#define QUORIX_TABLE_NAMESPACE(name, library_namespace) name
#endif

#define QUORIX_IMPLEMENTATION(...) \
    QUORIX_DECLARE_IMPLEMENTATION(QUORIX_TABLE_NAMESPACE(__VA_ARGS__))
#include "quorix_implementation_list.inc"
#undef QUORIX_IMPLEMENTATION

namespace quorix {
namespace {

inline constexpr const Implementation *kImplementations[] = {
#define QUORIX_IMPLEMENTATION(...) &QUORIX_TABLE_NAMESPACE(__VA_ARGS__)::kImplementation,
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

// The portable reference (the row that says REFERENCE), which every
// processor runs and every other implementation is compared with.
inline const Implementation &reference() {
    return *find_implementation(QUORIX_REFERENCE_IMPLEMENTATION);
}

// Whether this process can run `impl` (processor and operating system).
inline bool runs_here(const Implementation &impl) { return cpu::has(impl.needs); }

}  // namespace
}  // namespace quorix
