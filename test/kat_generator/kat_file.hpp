// A KAT file while it is written.  A suite writes its file under a temporary
// name in the folder, .<file name>.XXXXXX, and gives it the final name only
// once it is complete, so a file under a final name is always whole.
//
// The temporary file leaves with its writer:
// - the writer holds an advisory lock (flock) on it from its creation until it
//   is renamed or removed, so "locked" means "its writer is still at it";
// - hang-up, interrupt and termination signals remove it before the process
//   ends as the signal demands;
// - what a writer that was killed outright (SIGKILL, a crash, a power cut)
//   left behind is removed by the next suite that works in the folder
//   (remove_abandoned_temporaries): a temporary file that nobody holds locked.
//   Those of a run still going in the same folder are locked and stay.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quorix::kat {

struct TemporaryFile {
    std::FILE *stream = nullptr;  // open for writing, as fopen(..., "wb") would
    int lock = -1;                // holds the lock until the file is renamed or removed
    char path[128] = {};          // <folder>/.<file name>.XXXXXX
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

}  // namespace quorix::kat
