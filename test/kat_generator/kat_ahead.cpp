/*
 * Moves a job from pending through running to done under its mutex, so the helper thread and a
 * suite calling get() never run its work at once.
 */
#include "test/kat_generator/kat_ahead.hpp"

#include <system_error>

namespace quorix::kat {

bool AheadJob::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::pending) return false;
    state_ = State::running;
    return true;
}

void AheadJob::finish(bool complete) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stopped work goes back to pending: a waiting get() then wakes, claims the job and runs
        // it itself.
        state_ = complete ? State::done : State::pending;
    }
    changed_.notify_all();
}

void AheadJob::get() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return state_ != State::running; });
        if (state_ == State::done) return;
        state_ = State::running;
    }
    // Runs unlocked; with a null flag the work cannot be stopped, so its result is not checked.
    work_(nullptr);
    finish(true);
}

void AheadHelper::start(std::vector<AheadJob *> jobs) {
    // Joins an earlier thread before the flag is cleared, which that thread might otherwise miss;
    // assigning over a joinable std::thread would terminate the program.
    stop();
    stop_.store(false);
    try {
        thread_ = std::thread([this, jobs = std::move(jobs)] {
            for (AheadJob *job : jobs) {
                if (stop_.load(std::memory_order_relaxed)) return;
                if (job->take()) job->finish(job->work_(&stop_));
            }
        });
    } catch (const std::system_error &) {
        // No second thread: the suites do all the work themselves.
    }
}

void AheadHelper::stop() {
    stop_.store(true);
    // Not joinable when never started or already stopped, so repeated calls do nothing here.
    if (thread_.joinable()) thread_.join();
}

}  // namespace quorix::kat
