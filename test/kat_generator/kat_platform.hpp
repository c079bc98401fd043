// The KAT writer's temporary files, in one unit per system:
// kat_platform_posix.cpp and kat_platform_windows.cpp, over the calls that
// every program shares (support/platform.hpp: folders, terminals, replacing
// a file).  Nothing else in the generator calls the system directly.
//
// A KAT file while it is written.  A suite writes its file under a temporary
// name in the folder, .<file name>.XXXXXX, and gives it the final name only
// once it is complete, replacing an older file in one step, so a file under a
// final name is always whole.
//
// The temporary file leaves with its writer:
// - the writer holds a lock on it from its creation until it is renamed or
//   removed, so "locked" means "its writer is still at it";
// - hang-up, interrupt and termination signals (on Windows: Ctrl-C, Ctrl-Break
//   and the console closing) remove it before the process ends as it would
//   have without them;
// - what a writer that was killed outright (SIGKILL, a crash, a power cut)
//   left behind is removed by the next suite that works in the folder
//   (remove_abandoned_temporaries): a temporary file that nobody holds locked.
//   Those of a run still going in the same folder are locked and stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorix::kat {

// ---------------------------------------------------------------------------
// Temporary files

struct TemporaryFile {
    std::FILE *stream = nullptr;  // open for writing, as fopen(..., "wb") would
    std::intptr_t lock = -1;      // holds the lock until the file is renamed or removed
    char path[512] = {};          // <folder>/.<file name>.XXXXXX
};

// Creates and locks a new temporary file for `file_name` in `folder`.  False,
// with nothing left behind, when it cannot be created.  One temporary file is
// open at a time in a process.
bool open_temporary(const char *folder, const char *file_name, TemporaryFile &temp);

// Finishes the temporary file.  When the suite succeeded (`keep`), the data
// is made durable and the file takes the name `final_path`, replacing an
// older file; otherwise, or when any of that fails, the file is removed.  True
// when everything written reached the file and the close (and, when keeping,
// the rename) succeeded.
bool finish_temporary(TemporaryFile &temp, const char *final_path, bool keep);

// Removes from `folder` the temporary files of `file_names` (count of them)
// whose writer is gone: regular files named .<file name>.XXXXXX that nobody
// holds locked.  Anything else in the folder stays as it is.
void remove_abandoned_temporaries(const char *folder, const char *const file_names[],
                                  std::size_t count);

// What both systems share.

// True when `name` is .<file_name>.XXXXXX, the X standing for letters and
// digits.
inline bool is_temporary_name(const char *name, const char *file_name) {
    constexpr std::size_t kRandomChars = 6;
    const std::size_t length = std::strlen(file_name);
    if (name[0] != '.' || std::strncmp(name + 1, file_name, length) != 0) return false;
    const char *tail = name + 1 + length;
    if (*tail++ != '.' || std::strlen(tail) != kRandomChars) return false;
    for (const char *c = tail; *c != '\0'; ++c) {
        const bool alphanumeric =
            (*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        if (!alphanumeric) return false;
    }
    return true;
}

// Closes `file`; true when everything written to it reached the file.  The
// stream's error indicator counts as well as the close: after a failed
// buffered write the C library may drop the buffer, and the close then
// reports success although data was lost.
inline bool close_complete(std::FILE *file) {
    const bool write_failed = std::ferror(file) != 0;
    const bool close_failed = std::fclose(file) != 0;
    return !write_failed && !close_failed;
}

}  // namespace quorix::kat
