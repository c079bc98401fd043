// Runs quorix768sum's hashing on several threads while its output stays in
// the order of the arguments (or of the check file's lines).
//
// Each item has a piece of work, run on a worker thread, and a report, run on
// the thread that added it once the work and every earlier report are done.
// The number of items in flight is bounded, so memory stays bounded however
// many inputs there are: adding waits for the oldest report when the window
// is full.  With one job no thread is started and each item runs at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/hash_input.hpp"

namespace quorix::cli {

class OrderedJobs {
public:
    using Work = std::function<void(ReadBuffer &)>;
    // Returns false to abandon the run (a write error on the output).
    using Report = std::function<bool()>;

    explicit OrderedJobs(unsigned jobs);
    ~OrderedJobs();  // abandons what is left and joins the threads
    OrderedJobs(const OrderedJobs &) = delete;
    OrderedJobs &operator=(const OrderedJobs &) = delete;

    // Adds an item.  `work` may be empty (a report only, such as a warning
    // that must come out between two results).  `here`: run the work on
    // this thread, for standard input, which only this thread may read.
    // Returns false once a report has abandoned the run.
    bool add(Work work, Report report, bool here = false);

    // Runs every outstanding report.  Returns false if the run was abandoned.
    bool finish();

    // Set when the run is abandoned; the work polls it.
    const std::atomic<bool> &stopping() const { return stop_; }

private:
    struct Item {
        Work work;
        Report report;
        bool claimed = false;
        bool done = false;
    };

    void worker(ReadBuffer &buffer);
    void run_here(Item &item);
    // Runs the reports of the finished items at the front, waiting for
    // more while over `keep` items are in flight.
    bool report_ready(std::unique_lock<std::mutex> &lock, std::size_t keep);
    void abandon(std::unique_lock<std::mutex> &lock);

    const unsigned jobs_;
    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable work_ready_, item_done_;
    std::deque<Item> items_;  // references stay valid while the ends change
    uint64_t first_ = 0;      // number of the item at items_.front()
    uint64_t next_ = 0;       // number of the next item a worker looks at
    std::size_t queued_ = 0;  // items waiting for a worker
    unsigned idle_ = 0;       // workers waiting for an item
    std::atomic<bool> stop_{false};
    bool abandoned_ = false;
    std::vector<std::thread> threads_;
    std::unique_ptr<ReadBuffer> here_buffer_;
};

}  // namespace quorix::cli
