#include "cli/ordered_jobs.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quorix::cli {

OrderedJobs::OrderedJobs(unsigned jobs, std::size_t lanes, AfterRead after_read)
    : jobs_(jobs == 0 ? 1 : jobs),
      lanes_(std::max<std::size_t>(lanes, 1)),
      // Workers are kept busy by a long queue; this thread alone needs only
      // enough ahead to refill its lanes, and reports come out sooner.
      window_(jobs_ == 1 ? 4 * lanes_ : std::max<std::size_t>(256, 16 * std::size_t{jobs_})),
      after_read_(std::move(after_read)) {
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

void OrderedJobs::claim(LaneHasher &hasher) {
    next_ = std::max(next_, first_);
    while (queued_ > 0 && !hasher.full()) {
        // Items are taken in order; those run elsewhere are already claimed.
        while (items_[next_ - first_].claimed) ++next_;
        Item &item = items_[next_ - first_];
        // One hashed alone waits for a hasher with nothing else open, and
        // the items after it wait behind it: inputs that may block are
        // opened in the order of the arguments.
        if (item.alone && !hasher.idle()) break;
        ++next_;
        item.claimed = true;
        --queued_;
        hasher.start(item);
    }
}

void OrderedJobs::step(std::unique_lock<std::mutex> &lock, LaneHasher &hasher, Finished &finished) {
    finished.clear();
    lock.unlock();
    hasher.step(stop_,
                [&finished](HashTask &task) { finished.push_back(static_cast<Item *>(&task)); });
    lock.lock();
    for (Item *item : finished) item->done = true;
    if (!finished.empty()) item_done_.notify_all();
}

void OrderedJobs::worker(LaneHasher &hasher) {
    Finished finished;
    finished.reserve(lanes_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_.load()) return;
        claim(hasher);
        if (hasher.idle()) {
            ++idle_;
            work_ready_.wait(lock, [this] { return stop_.load() || queued_ > 0; });
            --idle_;
            continue;
        }
        step(lock, hasher, finished);
    }
}

void OrderedJobs::drive_here(std::unique_lock<std::mutex> &lock, Item &item, bool start) {
    // With workers, this thread hashes only standard input: one lane.
    if (!here_) here_ = std::make_unique<LaneHasher>(jobs_ == 1 ? lanes_ : 1, after_read_);
    Finished finished;
    if (start) {
        // Standard input: a lane for it, then it runs beside what the
        // lanes already hold; or, when it may block, alone, after every
        // input before it.
        if (item.alone && threads_.empty()) {
            while (queued_ > 0 || !here_->idle()) {
                claim(*here_);
                step(lock, *here_, finished);
            }
        }
        while (here_->full()) step(lock, *here_, finished);
        here_->start(item);
    }
    while (!item.done) {
        if (threads_.empty()) claim(*here_);
        step(lock, *here_, finished);
    }
}

bool OrderedJobs::report_ready(std::unique_lock<std::mutex> &lock, std::size_t keep) {
    while (!items_.empty()) {
        Item &front = items_.front();
        if (!front.done) {
            if (items_.size() <= keep) break;
            if (threads_.empty())
                drive_here(lock, front, false);
            else
                item_done_.wait(lock, [&front] { return front.done; });
        }
        Item item = std::move(front);
        items_.pop_front();
        ++first_;
        lock.unlock();
        const bool go_on = item.report(item.result);
        lock.lock();
        if (!go_on) {
            abandon(lock);
            return false;
        }
    }
    return true;
}

bool OrderedJobs::push(Item item, bool here) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    items_.push_back(std::move(item));
    Item &added = items_.back();
    if (added.done) {
        // a report only
    } else if (here) {
        added.claimed = true;
        drive_here(lock, added, true);
    } else {
        ++queued_;
        if (jobs_ > 1 && threads_.size() < jobs_ && queued_ > idle_) {
            // The hasher's buffers are allocated here, where running out of
            // memory is reported, rather than on the new thread.
            auto hasher = std::make_unique<LaneHasher>(lanes_, after_read_);
            try {
                threads_.emplace_back([this, h = std::move(hasher)] { worker(*h); });
            } catch (const std::system_error &) {
                // No more threads: the ones there are do the work, or
                // this thread when there are none.
            }
        }
        work_ready_.notify_one();
    }
    return report_ready(lock, window_);
}

bool OrderedJobs::add(std::string path, const HashSettings &settings, ResultReport report) {
    Item item;
    const bool here = path == "-";
    read_stdin_ = read_stdin_ || here;
    item.alone = may_block(path);
    item.path = std::move(path);
    item.settings = settings;
    item.report = std::move(report);
    return push(std::move(item), here);
}

bool OrderedJobs::add(Report report) {
    Item item;
    item.claimed = item.done = true;
    item.report = [r = std::move(report)](const HashResult &) { return r(); };
    return push(std::move(item), false);
}

bool OrderedJobs::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    return report_ready(lock, 0);
}

}  // namespace quorix::cli
