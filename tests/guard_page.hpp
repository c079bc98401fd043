// Memory that ends right before a page the process may not touch, so that a
// test crashes on the first byte read past the end of a message.  The one
// place where the tests map pages themselves, for each system family.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>

namespace quorix::test {

class GuardedArea {
public:
    // At least `bytes` usable bytes, a whole number of pages, before the guard.
    explicit GuardedArea(std::size_t bytes) {
        const std::size_t page = page_size();
        usable_ = (bytes + page - 1) / page * page;
#if defined(_WIN32)
        auto *p = static_cast<uint8_t *>(
            VirtualAlloc(nullptr, usable_ + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (p != nullptr && !VirtualProtect(p + usable_, page, PAGE_NOACCESS, &old)) {
            VirtualFree(p, 0, MEM_RELEASE);
            p = nullptr;
        }
#else
        auto *p = static_cast<uint8_t *>(mmap(nullptr, usable_ + page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (p == MAP_FAILED) {
            p = nullptr;
        } else if (mprotect(p + usable_, page, PROT_NONE) != 0) {
            munmap(p, usable_ + page);
            p = nullptr;
        }
#endif
        base_ = p;
    }
    ~GuardedArea() {
        if (base_ == nullptr) return;
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, usable_ + page_size());
#endif
    }
    GuardedArea(const GuardedArea &) = delete;
    GuardedArea &operator=(const GuardedArea &) = delete;

    bool ok() const { return base_ != nullptr; }
    std::size_t size() const { return usable_; }
    uint8_t *begin() { return base_; }
    uint8_t *end() { return base_ + usable_; }  // the first byte of the guard page

    static std::size_t page_size() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

private:
    uint8_t *base_ = nullptr;
    std::size_t usable_ = 0;
};

}  // namespace quorix::test
