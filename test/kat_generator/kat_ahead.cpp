#include "test/kat_generator/kat_ahead.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace quorix::kat {
namespace {

// One lock and one condition for all jobs: they change state a handful of
// times per run.
std::mutex g_mutex;
std::condition_variable g_changed;

std::thread g_helper;
std::atomic<bool> g_stop{false};

}  // namespace

bool AheadJob::take() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (state_ != State::pending) return false;
    state_ = State::running;
    return true;
}

void AheadJob::finish(bool complete) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        state_ = complete ? State::done : State::pending;
    }
    g_changed.notify_all();
}

void AheadJob::get() {
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait(lock, [this] { return state_ != State::running; });
        if (state_ == State::done) return;
        state_ = State::running;
    }
    work_(nullptr);
    finish(true);
}

void ahead_start(std::vector<AheadJob *> jobs) {
    ahead_stop();
    g_stop.store(false);
    try {
        g_helper = std::thread([jobs = std::move(jobs)] {
            for (AheadJob *job : jobs) {
                if (g_stop.load(std::memory_order_relaxed)) return;
                if (job->take()) job->finish(job->work_(&g_stop));
            }
        });
    } catch (const std::system_error &) {
        // No second thread: the suites do all the work themselves.
    }
}

void ahead_stop() {
    g_stop.store(true);
    if (g_helper.joinable()) g_helper.join();
}

}  // namespace quorix::kat
