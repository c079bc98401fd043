/*
 * Shows a one-line progress display on a stream, redrawn in place by a background thread, and ends
 * with a summary of the files written. The caller's thread publishes counts through atomics, so
 * reporting progress takes no lock, while the text and the drawing state change under one mutex. A
 * run goes from progress_start through a begin and end for each suite to progress_finish, which
 * stops the thread and resets the state for another run. Until a start succeeds, the other calls
 * return at once.
 */
#include "test/kat_generator/kat_progress.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/platform.hpp"

namespace quorix::kat {
namespace {

using Clock = std::chrono::steady_clock;

// Everything but the counters is guarded by `mutex`; the drawing thread reads
// the counters whenever it draws.
struct Display {
    std::atomic<bool> on{false};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    // Added to `done` at each draw when not null.
    std::atomic<const std::atomic<uint64_t> *> more{nullptr};

    std::mutex mutex;
    std::condition_variable wake;
    // Must be joined before the process destroys `display`: destroying a joinable std::thread
    // calls std::terminate.
    std::thread drawer;
    bool stopping = false;
    std::FILE *out = nullptr;
    std::chrono::milliseconds interval{250};
    Clock::time_point start;
    int suites = 0;
    int suite_number = 0;
    bool drawing = false;  // a suite is at work and nothing interrupted it
    std::string suite;
    std::size_t shown = 0;  // characters of the line on screen
    std::vector<std::string> files;
};

Display display;

std::string elapsed_text() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - display.start).count();
    // 125 seconds give 2:05; 3725 seconds give 1:02:05, the minutes being 3725 / 60 % 60 = 2.
    char text[32];
    if (seconds >= 3600)
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

// Rewrites the line from its start, padding over a longer previous text.
void show_line(const std::string &line) {
    std::string text = "\r" + line;
    // After a line of 40 characters, one of 38 gets two spaces, so no old characters remain at its
    // end.
    if (line.size() < display.shown) text.append(display.shown - line.size(), ' ');
    display.shown = line.size();
    std::fputs(text.c_str(), display.out);
    // The line has no newline, so without the flush it could sit in the stream's buffer.
    std::fflush(display.out);
}

// Called with the mutex held, from the drawing thread and from progress_suite_begin.
void draw() {
    const uint64_t total = display.total.load(std::memory_order_relaxed);
    const std::atomic<uint64_t> *more = display.more.load(std::memory_order_relaxed);
    const uint64_t done = display.done.load(std::memory_order_relaxed) +
                          (more != nullptr ? more->load(std::memory_order_relaxed) : 0);
    // The sum is capped at the total, so the display stays within 100%. The division rounds down:
    // 999 of 1000 shows 99%.
    const unsigned percent =
        total == 0 ? 0 : static_cast<unsigned>((done < total ? done : total) * 100 / total);
    char line[128];
    std::snprintf(line, sizeof line, "%s (%d/%d) %3u%%  %s elapsed", display.suite.c_str(),
                  display.suite_number, display.suites, percent, elapsed_text().c_str());
    show_line(line);
}

void erase_line() {
    if (display.shown == 0) return;
    show_line("");
    std::fputs("\r", display.out);
    std::fflush(display.out);
}

void drawer_loop() {
    std::unique_lock<std::mutex> lock(display.mutex);
    while (!display.stopping) {
        // Waiting releases the mutex, which lets the other calls in between draws. An early
        // wake-up merely draws sooner.
        display.wake.wait_for(lock, display.interval);
        if (!display.stopping && display.drawing) draw();
    }
}

}  // namespace

void progress_start(std::FILE *out, int suites, int interval_ms) {
    if (display.on.load()) return;
    display.out = out;
    display.suites = suites;
    display.interval = std::chrono::milliseconds(interval_ms);
    display.start = Clock::now();
    display.stopping = false;
    try {
        display.drawer = std::thread(drawer_loop);
    } catch (const std::system_error &) {
        return;  // no thread to draw with (none left, or none at all): no display
    }
    // Set last, so a failed start leaves the other calls without effect.
    display.on.store(true);
}

void progress_suite_begin(std::string_view suite, uint64_t total) {
    if (!display.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(display.mutex);
    display.total.store(total, std::memory_order_relaxed);
    display.done.store(0, std::memory_order_relaxed);
    display.more.store(nullptr, std::memory_order_relaxed);
    display.suite = suite;
    display.drawing = true;
    ++display.suite_number;
    // Draws at once, as the thread may not wake for a whole interval.
    draw();
}

void progress_set(uint64_t done) {
    if (!display.on.load(std::memory_order_relaxed)) return;
    display.done.store(done, std::memory_order_relaxed);
}

// The counter must outlive its use by the drawing thread. Replacing the pointer takes no lock, so
// a draw under way may still read the old counter; once progress_suite_end returns, no draw does.
void progress_follow(const std::atomic<uint64_t> *more) {
    if (!display.on.load(std::memory_order_relaxed)) return;
    display.more.store(more, std::memory_order_relaxed);
}

void progress_pause() {
    if (!display.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(display.mutex);
    display.drawing = false;
    display.shown = 0;  // the line stays; the message below it starts a new one
}

void progress_suite_end() {
    if (!display.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(display.mutex);
    // After a pause there is nothing to erase, and the interrupted line stays on screen.
    if (display.drawing) erase_line();
    display.drawing = false;
}

void progress_file_written(const char *file_name) {
    if (!display.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(display.mutex);
    display.files.emplace_back(file_name);
}

void progress_finish(const char *folder) {
    if (!display.on.load()) return;
    {
        std::lock_guard<std::mutex> lock(display.mutex);
        display.stopping = true;
        if (display.drawing) erase_line();
        display.drawing = false;
    }
    // The mutex is released by now: the thread needs it to leave its wait, and joining while
    // holding it would deadlock.
    display.wake.notify_one();
    display.drawer.join();
    display.on.store(false);

    // The thread has ended, so the list is read without the mutex. With no files written, no
    // summary appears.
    if (!display.files.empty()) {
        std::string names;
        for (const std::string &name : display.files) names += (names.empty() ? "" : ", ") + name;
        // The folder's path is UTF-8, shown as characters on a console.
        support::platform::put_text(display.out, "Wrote " + names + " to " +
                                                     support::platform::absolute_path(folder) +
                                                     " (" + elapsed_text() + ")\n");
    }
    display.files.clear();
    display.suite_number = 0;
    display.shown = 0;
}

}  // namespace quorix::kat
