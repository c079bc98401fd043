// Work done ahead on a second core.  Some results that a later step of a KAT
// run needs depend on nothing written before them (the chain of KAT_Loop,
// when KAT_2_33 does not run to take it in a lane).  A helper thread
// computes such jobs, in the order given, while the suites run; a suite that
// needs a result takes it when it is ready, waits while the helper is at it,
// and computes it itself when the helper has not got to it yet.  The helper
// only computes: files and messages stay with the suites, in their order.
//
// With one core, or when no helper could be started, every job is simply
// done by the step that needs it, when it needs it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorix::kat {

// The work of a job.  `stop` is null when the work must run to its end; the
// helper passes its stop flag, and work that sees it set may return false
// at once, unfinished (it is then done again by whoever needs it).  True when
// the work is complete.
using AheadWork = std::function<bool(const std::atomic<bool> *stop)>;

class AheadJob {
public:
    explicit AheadJob(AheadWork work) : work_(std::move(work)) {}
    AheadJob(const AheadJob &) = delete;
    AheadJob &operator=(const AheadJob &) = delete;

    // Returns once the work is done: runs it on this thread unless the
    // helper has started it, and waits for the helper if so.  A job done
    // once stays done; its results are there for every later get().
    void get();

private:
    friend class AheadHelper;
    enum class State { pending, running, done };
    bool take();
    void finish(bool complete);

    AheadWork work_;
    // The state changes a handful of times per run.
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::pending;
};

// The helper thread.
class AheadHelper {
public:
    AheadHelper() = default;
    AheadHelper(const AheadHelper &) = delete;
    AheadHelper &operator=(const AheadHelper &) = delete;
    ~AheadHelper() { stop(); }

    // Starts the helper on `jobs`, in this order, each one that nobody has
    // taken yet (after stopping an earlier start).  Nothing happens if the
    // thread cannot be started.
    void start(std::vector<AheadJob *> jobs);

    // Tells the helper to stop and returns when it has: a job it is at is
    // left unfinished.  Call it before the results of the jobs go out of
    // scope.
    void stop();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace quorix::kat
