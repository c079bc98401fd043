// The KAT programs' system calls on Windows.
//
// The temporary file is opened with every sharing mode, so that it can be
// renamed over the final name while it is open, and its writer holds an
// exclusive byte-range lock on it (LockFileEx) far beyond any data it
// writes: a clean-up in another run that gets the lock knows the writer is
// gone, and deletes the very file it locked through its own handle.
// Ctrl-C, Ctrl-Break and the console closing run the console control
// handler, on a thread of its own: it deletes the pending file, then lets the
// event end the process as it would have without the handler.  Paths are
// UTF-8, and every call that takes one is the wide one.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>

#include "support/platform.hpp"
#include "support/windows_names.hpp"
#include "test/kat_generator/kat_platform.hpp"

namespace {

// ---------------------------------------------------------------------------
// Console control events

// The temporary file being written, for the handler, which runs on another
// thread: the lock keeps the handler from deleting a name while this thread
// renames or removes it.
std::mutex g_pending_mutex;
std::wstring g_pending_path;
bool g_pending = false;

// Deletes the pending file, then returns FALSE: the next handler, in the end
// the system's own, ends the process as the event demands.  The file is
// open, with delete sharing, so it goes when the process's handles close.
BOOL WINAPI remove_pending_on_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            std::lock_guard<std::mutex> lock(g_pending_mutex);
            if (g_pending) DeleteFileW(g_pending_path.c_str());
            break;
        }
        default:
            break;
    }
    return FALSE;
}

void install_console_handler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(remove_pending_on_event, TRUE);
}

void set_pending(const std::wstring &path) {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    g_pending_path = path;
    g_pending = true;
}

void clear_pending() {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    g_pending = false;
}

// ---------------------------------------------------------------------------
// Locks

// The byte that the writer's lock covers: far beyond any KAT file's end, so
// that the lock never stands in the way of the file's own writes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool lock_file(HANDLE file) {
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

HANDLE open_shared(const std::wstring &path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

// True when `file` is still the file named `path`.
bool still_named(HANDLE file, const std::wstring &path) {
    BY_HANDLE_FILE_INFORMATION open_file, named;
    if (!GetFileInformationByHandle(file, &open_file)) return false;
    const HANDLE other = open_shared(path, 0, OPEN_EXISTING);
    if (other == INVALID_HANDLE_VALUE) return false;
    const bool got = GetFileInformationByHandle(other, &named) != 0;
    CloseHandle(other);
    return got && open_file.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           open_file.nFileIndexHigh == named.nFileIndexHigh &&
           open_file.nFileIndexLow == named.nFileIndexLow;
}

// Deletes `path` if it is a regular file that nobody holds locked, through
// the handle that holds the lock: no other file can take its place.
void remove_if_abandoned(const std::wstring &path) {
    const HANDLE file = open_shared(path, GENERIC_READ | DELETE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        lock_file(file)) {
        FILE_DISPOSITION_INFO dispose = {};
        dispose.DeleteFile = TRUE;
        SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(file);
}

}  // namespace

namespace quorix::kat {

bool open_temporary(const char *folder, const char *file_name, TemporaryFile &temp) {
    install_console_handler();
    // A clean-up in another run can take a new file only in the instant
    // between its creation and its lock, and a name can be taken: then
    // another name is tried.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int length =
            std::snprintf(temp.path, sizeof temp.path, "%s/.%s.XXXXXX", folder, file_name);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof temp.path) return false;
        quorix::support::platform::fill_random_name(temp.path + length - 6);
        std::wstring path;
        if (!quorix::support::platform::to_utf16(temp.path, path)) return false;
        const HANDLE file = open_shared(path, GENERIC_WRITE, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (!lock_file(file) || !still_named(file, path)) {
            CloseHandle(file);
            continue;
        }
        set_pending(path);
        // The stream has a handle of its own, so that the lock outlives the
        // stream's close until the file is renamed or removed.
        HANDLE stream_handle = INVALID_HANDLE_VALUE;
        const HANDLE self = GetCurrentProcess();
        int fd = -1;
        if (DuplicateHandle(self, file, self, &stream_handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            fd = _open_osfhandle(reinterpret_cast<intptr_t>(stream_handle), _O_WRONLY | _O_BINARY);
            if (fd < 0) CloseHandle(stream_handle);
        }
        temp.stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (temp.stream != nullptr) {
            temp.lock = reinterpret_cast<std::intptr_t>(file);
            return true;
        }
        if (fd >= 0) _close(fd);
        clear_pending();
        DeleteFileW(path.c_str());
        CloseHandle(file);
        return false;
    }
    return false;
}

bool finish_temporary(TemporaryFile &temp, const char *final_path, bool keep) {
    const HANDLE file = reinterpret_cast<HANDLE>(temp.lock);
    // Flushed to the disk before the rename, so that after a crash the final
    // name holds the old file or the whole new one, never an empty one.
    bool ok = !keep || (std::fflush(temp.stream) == 0 && FlushFileBuffers(file) != 0);
    ok = close_complete(temp.stream) && ok;
    temp.stream = nullptr;
    clear_pending();
    if (ok && keep) ok = quorix::support::platform::replace_file(temp.path, final_path);
    if (!ok || !keep) quorix::support::platform::remove_file(temp.path);
    CloseHandle(file);
    temp.lock = -1;
    return ok;
}

void remove_abandoned_temporaries(const char *folder, const char *const file_names[],
                                  std::size_t count) {
    std::wstring pattern;
    if (!quorix::support::platform::to_utf16(std::string(folder) + "/*", pattern)) return;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = quorix::support::platform::to_utf8(entry.cFileName);
        for (std::size_t i = 0; i < count; ++i) {
            if (is_temporary_name(name.c_str(), file_names[i])) {
                std::wstring path;
                if (quorix::support::platform::to_utf16(std::string(folder) + "/" + name, path))
                    remove_if_abandoned(path);
                break;
            }
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

}  // namespace quorix::kat

#ifdef QUORIX_KAT_TEST_HOOKS
#include "test/kat_generator/kat_test_hooks.hpp"

// The system runs the handler on a thread of its own; here it runs on this
// one, and its FALSE is what would end the process.
bool quorix::kat_test::interrupt_writer(quorix::kat::TemporaryFile &temp) {
    const bool passed_on = remove_pending_on_event(CTRL_C_EVENT) == FALSE;
    std::fclose(temp.stream);
    CloseHandle(reinterpret_cast<HANDLE>(temp.lock));
    temp = {};
    return passed_on;
}
#endif
