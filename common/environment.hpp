// The library's environment variables (QUORIX768_IMPL, QUORIX768_CPU_DISABLE)
// and the one rule for reading them: a process that runs with raised
// privileges ignores them, and says why, so that the programs' --version
// notes give the reason the library itself acted on.
//
// Header-only and free of vector code, like common/cpu_features.hpp, which
// reads QUORIX768_CPU_DISABLE through it.
#pragma once

#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace quorix::environment {
namespace {

// One environment variable of the library as it is set: `text` is its value
// (null when unset), `ignored` why the library does not take a set value
// (null when it does).
struct Setting {
    const char *text;
    const char *ignored;
    const char *taken() const { return ignored == nullptr ? text : nullptr; }
};

inline constexpr char kRaisedPrivileges[] =
    "the process runs with raised privileges (set-user-ID, set-group-ID or capabilities)";

// Where the process runs with raised privileges, its environment belongs to
// whoever started it, who must not be able to steer the library (to the
// table-driven reference, say, which is not constant-time).  glibc's
// secure_getenv knows every such case; elsewhere on POSIX the real and
// effective IDs are compared; other systems (WebAssembly among them) have no
// such processes.
inline Setting read_setting(const char *name) {
    const char *text = std::getenv(name);
    if (text == nullptr) return {nullptr, nullptr};
#if defined(__GLIBC__)
    const bool raised = secure_getenv(name) == nullptr;
#elif (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
    const bool raised = getuid() != geteuid() || getgid() != getegid();
#else
    const bool raised = false;
#endif
    return {text, raised ? kRaisedPrivileges : nullptr};
}

}  // namespace
}  // namespace quorix::environment
