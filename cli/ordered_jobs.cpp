#include "cli/ordered_jobs.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quorix::cli {

OrderedJobs::OrderedJobs(unsigned jobs)
    : jobs_(jobs == 0 ? 1 : jobs), window_(std::max<std::size_t>(256, 16 * std::size_t{jobs_})) {
    threads_.reserve(jobs_);
}

OrderedJobs::~OrderedJobs() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        abandon(lock);
    }
    for (std::thread &t : threads_) t.join();
}

void OrderedJobs::abandon(std::unique_lock<std::mutex> &) {
    abandoned_ = true;
    stop_.store(true, std::memory_order_relaxed);
    work_ready_.notify_all();
}

void OrderedJobs::run_here(Item &item) {
    if (!here_buffer_) here_buffer_ = std::make_unique<ReadBuffer>();
    item.work(*here_buffer_);
}

void OrderedJobs::worker(ReadBuffer &buffer) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        work_ready_.wait(lock, [this] { return stop_.load() || queued_ > 0; });
        --idle_;
        if (stop_.load()) return;
        // Items are taken in order; those run elsewhere are already claimed.
        next_ = std::max(next_, first_);
        while (items_[next_ - first_].claimed) ++next_;
        Item &item = items_[next_ - first_];
        ++next_;
        item.claimed = true;
        --queued_;
        lock.unlock();
        item.work(buffer);
        lock.lock();
        item.done = true;
        item_done_.notify_all();
    }
}

bool OrderedJobs::report_ready(std::unique_lock<std::mutex> &lock, std::size_t keep) {
    while (!items_.empty()) {
        Item &front = items_.front();
        if (!front.done) {
            if (items_.size() <= keep) break;
            item_done_.wait(lock, [&front] { return front.done; });
        }
        Report report = std::move(front.report);
        items_.pop_front();
        ++first_;
        lock.unlock();
        const bool go_on = report();
        lock.lock();
        if (!go_on) {
            abandon(lock);
            return false;
        }
    }
    return true;
}

bool OrderedJobs::add(Work work, Report report, bool here) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    items_.push_back(Item{std::move(work), std::move(report)});
    Item &item = items_.back();
    if (!item.work) {
        item.claimed = item.done = true;
    } else if (here || jobs_ == 1) {
        item.claimed = true;
        lock.unlock();
        run_here(item);
        lock.lock();
        item.done = true;
    } else {
        ++queued_;
        bool started = false;
        if (threads_.size() < jobs_ && queued_ > idle_) {
            // The buffer is allocated here, where running out of memory is
            // reported, rather than on the new thread.
            auto buffer = std::make_unique<ReadBuffer>();
            try {
                threads_.emplace_back([this, b = std::move(buffer)] { worker(*b); });
                started = true;
            } catch (const std::system_error &) {
                // No more threads: the ones there are do the work, or
                // this thread when there are none.
            }
        }
        if (!started && threads_.empty()) {
            item.claimed = true;
            --queued_;
            lock.unlock();
            run_here(item);
            lock.lock();
            item.done = true;
        } else {
            work_ready_.notify_one();
        }
    }
    return report_ready(lock, window_);
}

bool OrderedJobs::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    return report_ready(lock, 0);
}

}  // namespace quorix::cli
