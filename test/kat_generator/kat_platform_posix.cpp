// The KAT programs' system calls on POSIX systems.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "support/platform.hpp"
#include "test/kat_generator/kat_platform.hpp"

namespace {

// ---------------------------------------------------------------------------
// Signals

// The temporary file being written, for the signal handler.  Its path is
// complete before `g_pending` is set, and `g_pending` is cleared before the
// file is renamed or removed: the handler never removes a name that is not
// (or no longer) this process's temporary file.  A signal in between leaves
// the file to the next run's clean-up, as SIGKILL does.
// A signal handler may touch only lock-free atomics or volatile
// sig_atomic_t; the latter is that on every target.
char g_pending_path[sizeof quorix::kat::TemporaryFile::path];
volatile std::sig_atomic_t g_pending = 0;

constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Removes the temporary file, then lets the signal do what it would have
// done without the handler (the handler is reset on entry and the signal
// stays blocked until the handler returns).  Async-signal-safe calls only.
extern "C" void remove_pending_on_signal(int signal_number) {
    if (g_pending != 0) unlink(g_pending_path);
    raise(signal_number);
}

// Once per process, for each signal that would end it (its action is the
// default one): a signal that is ignored stays ignored, and one that the
// program handles itself keeps its handler.
void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int signal_number : kFatalSignals) {
        struct sigaction previous;
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
            (previous.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_pending_on_signal;
        action.sa_flags = SA_RESETHAND;
        // One of these signals during the handler waits for the handler.
        sigemptyset(&action.sa_mask);
        for (const int blocked : kFatalSignals) sigaddset(&action.sa_mask, blocked);
        sigaction(signal_number, &action, nullptr);
    }
}

// The compiler barriers keep the path's bytes before the flag and the flag's
// clearing before what follows: the handler runs on this thread.
void set_pending(const char *path) {
    std::strcpy(g_pending_path, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pending = 1;
}

void clear_pending() {
    g_pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// Locks

// True when `fd` (open on the regular file named `name` in the folder
// `dir_fd`) is still the file of that name.
bool still_named(int fd, int dir_fd, const char *name) {
    struct stat open_file, named;
    if (fstat(fd, &open_file) != 0) return false;
    if (fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Takes the lock on the new file `fd` at `path`.  False when another run's
// clean-up got to the file between its creation and this lock (a file that
// nobody had locked yet): that run removes it.  Where the file system offers
// no locks, no other run can lock the file either, and it goes unlocked.
bool lock_new_file(int fd, const char *path) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    return still_named(fd, AT_FDCWD, path);
}

// Removes `name` in `dir_fd` if it is a regular file that nobody holds
// locked.  The lock is held across the check and the removal, and the name
// must still be the file that was locked: a writer that finished meanwhile
// has renamed it, and a new one has locked its file before anybody can
// look at it.
void remove_if_abandoned(int dir_fd, const char *name) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        still_named(fd, dir_fd, name))
        unlinkat(dir_fd, name, 0);
    close(fd);
}

// Another descriptor of the open file `fd` at `path`.  Where the system
// has no dup (WebAssembly's emulation of it under Node), the file is opened
// again by its name, and taken only if it is the same file.
int second_descriptor(int fd, const char *path) {
    const int copy = dup(fd);
    if (copy >= 0) return copy;
    const int again = open(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (again < 0) return -1;
    struct stat first, second;
    if (fstat(fd, &first) == 0 && fstat(again, &second) == 0 && first.st_dev == second.st_dev &&
        first.st_ino == second.st_ino)
        return again;
    close(again);
    return -1;
}

}  // namespace

namespace quorix::kat {

bool open_temporary(const char *folder, const char *file_name, TemporaryFile &temp) {
    install_signal_handlers();
    // A clean-up in another run can take a new file only in the instant
    // between its creation and its lock; then another name is tried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::snprintf(temp.path, sizeof temp.path, "%s/.%s.XXXXXX", folder, file_name);
        const int fd = mkostemp(temp.path, O_CLOEXEC);
        if (fd < 0) return false;
        if (!lock_new_file(fd, temp.path)) {
            close(fd);
            continue;
        }
        set_pending(temp.path);
        // mkstemp makes the file private (0600); the finished file gets the
        // mode fopen would have given it.  A folder on a file system without
        // modes refuses the change, and the file then has that file system's
        // mode, as it would with fopen: not a reason to fail.
        const mode_t mask = umask(0);
        umask(mask);
        (void)fchmod(fd, 0666 & ~mask);
        // The stream has a descriptor of its own, so that the lock outlives
        // the stream's close until the file is renamed or removed.
        const int stream_fd = second_descriptor(fd, temp.path);
        temp.stream = stream_fd < 0 ? nullptr : fdopen(stream_fd, "wb");
        if (temp.stream != nullptr) {
            temp.lock = fd;
            return true;
        }
        if (stream_fd >= 0) close(stream_fd);
        clear_pending();
        unlink(temp.path);
        close(fd);
        return false;
    }
    return false;
}

bool finish_temporary(TemporaryFile &temp, const char *final_path, bool keep) {
    // fsync before the rename, so that after a crash the final name holds
    // the old file or the whole new one, never an empty one.
    bool ok = !keep || (std::fflush(temp.stream) == 0 && fsync(fileno(temp.stream)) == 0);
    ok = close_complete(temp.stream) && ok;
    temp.stream = nullptr;
    clear_pending();
    if (ok && keep) ok = quorix::support::platform::replace_file(temp.path, final_path);
    if (!ok || !keep) unlink(temp.path);
    close(static_cast<int>(temp.lock));
    temp.lock = -1;
    return ok;
}

void remove_abandoned_temporaries(const char *folder, const char *const file_names[],
                                  std::size_t count) {
    DIR *dir = opendir(folder);
    if (dir == nullptr) return;
    while (const dirent *entry = readdir(dir)) {
        for (std::size_t i = 0; i < count; ++i) {
            if (is_temporary_name(entry->d_name, file_names[i])) {
                remove_if_abandoned(dirfd(dir), entry->d_name);
                break;
            }
        }
    }
    closedir(dir);
}

}  // namespace quorix::kat

#ifdef QUORIX_KAT_TEST_HOOKS
#include "test/kat_generator/kat_test_hooks.hpp"

namespace {
volatile std::sig_atomic_t g_reraised = 0;
extern "C" void note_reraise(int) { g_reraised = 1; }
}  // namespace

// The handler's re-raise lands in a recording handler instead of ending
// the process.
bool quorix::kat_test::interrupt_writer(quorix::kat::TemporaryFile &temp) {
    struct sigaction record, previous;
    std::memset(&record, 0, sizeof record);
    record.sa_handler = note_reraise;
    sigemptyset(&record.sa_mask);
    g_reraised = 0;
    sigaction(SIGINT, &record, &previous);
    remove_pending_on_signal(SIGINT);
    sigaction(SIGINT, &previous, nullptr);
    std::fclose(temp.stream);
    close(static_cast<int>(temp.lock));
    temp = {};
    return g_reraised != 0;
}
#endif
