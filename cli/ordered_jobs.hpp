// Runs quorix768sum's hashing on several threads while its output stays in
// the order of the arguments (or of the check file's lines).
//
// Each item names an input to hash, on a worker thread, and has a report, run
// on the thread that added it once the hash and every earlier report are
// done.  A worker hashes the inputs it takes side by side in the lanes of a
// LaneHasher, taking the next pending input whenever a lane frees, so even
// one job hashes several inputs at once.  The number of items in flight is
// bounded, so memory stays bounded however many inputs there are: adding
// waits for the oldest report when the window is full.  With one job no
// thread is started: the adding thread hashes when it needs a result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/hash_input.hpp"

namespace quorix::cli {

class OrderedJobs {
public:
    // Returns false to abandon the run (a write error on the output).
    using Report = std::function<bool()>;
    using ResultReport = std::function<bool(const HashResult &)>;

    // `after_read`: see AfterRead; for tests.
    explicit OrderedJobs(unsigned jobs, std::size_t lanes = LaneHasher::default_lanes(),
                         AfterRead after_read = nullptr);
    ~OrderedJobs();  // abandons what is left and joins the threads
    OrderedJobs(const OrderedJobs &) = delete;
    OrderedJobs &operator=(const OrderedJobs &) = delete;

    // Adds an item that hashes `path` and reports its result.  Standard
    // input ("-") is hashed at once on this thread, the only one that may
    // read it.  Returns false once a report has abandoned the run.
    bool add(std::string path, const HashSettings &settings, ResultReport report);

    // Adds a report only, such as a warning that must come out between two
    // results.
    bool add(Report report);

    // Runs every outstanding report.  Returns false if the run was abandoned.
    bool finish();

    // Whether an item named standard input ("-").
    bool read_standard_input() const { return read_stdin_; }

private:
    struct Item : HashTask {
        ResultReport report;
        bool claimed = false;
        bool done = false;
    };
    using Finished = std::vector<Item *>;

    bool push(Item item, bool here);
    void worker(LaneHasher &hasher);
    // Starts pending items in the free lanes of `hasher`, in order.
    void claim(LaneHasher &hasher);
    // One step of `hasher` without the lock; marks what it finished.
    void step(std::unique_lock<std::mutex> &lock, LaneHasher &hasher, Finished &finished);
    // Hashes on this thread until `item` is done; `start`: put it in a lane
    // first (it is not queued).
    void drive_here(std::unique_lock<std::mutex> &lock, Item &item, bool start);
    // Runs the reports of the finished items at the front, waiting for
    // more while over `keep` items are in flight.
    bool report_ready(std::unique_lock<std::mutex> &lock, std::size_t keep);
    void abandon(std::unique_lock<std::mutex> &lock);

    const unsigned jobs_;
    const std::size_t lanes_;
    const std::size_t window_;
    const AfterRead after_read_;
    std::mutex mutex_;
    std::condition_variable work_ready_, item_done_;
    std::deque<Item> items_;  // references stay valid while the ends change
    uint64_t first_ = 0;      // number of the item at items_.front()
    uint64_t next_ = 0;       // number of the next item a hasher looks at
    std::size_t queued_ = 0;  // items waiting for a hasher
    unsigned idle_ = 0;       // workers waiting for an item
    std::atomic<bool> stop_{false};
    bool abandoned_ = false;
    bool read_stdin_ = false;
    std::vector<std::thread> threads_;
    std::unique_ptr<LaneHasher> here_;  // this thread's
};

}  // namespace quorix::cli
