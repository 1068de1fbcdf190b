#pragma once

// The driver's thread for a Driver whose focus watcher runs on a thread of its own: tasks posted from any
// thread and single-shot timers on the real clock, run on the thread that calls runUntil() (the test's),
// which sleeps on a condition while nothing is due.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace zeb::test {

class DriverThreadLoop {
public:
    using Clock = std::chrono::steady_clock;

    // Any thread.
    void post(std::function<void()> task) {
        {
            std::scoped_lock lock(mutex_);
            ready_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
        {
            std::scoped_lock lock(mutex_);
            timers_.emplace(Clock::now() + delay, std::move(task));
        }
        wake_.notify_one();
    }

    // Runs what comes due until `done()` holds (true) or `limit` has passed (false, or what done() then
    // says). done() is asked after each task, on this thread.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        for (;;) {
            if (done())
                return true;
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                for (;;) {
                    const Clock::time_point now = Clock::now();
                    if (!ready_.empty()) {
                        task = std::move(ready_.front());
                        ready_.pop_front();
                        break;
                    }
                    if (!timers_.empty() && timers_.begin()->first <= now) {
                        task = std::move(timers_.begin()->second);
                        timers_.erase(timers_.begin());
                        break;
                    }
                    if (now >= deadline)
                        break;
                    Clock::time_point wakeAt = deadline;
                    if (!timers_.empty() && timers_.begin()->first < wakeAt)
                        wakeAt = timers_.begin()->first;
                    wake_.wait_until(lock, wakeAt);
                }
            }
            if (!task)
                return done();
            task();
        }
    }
    // Runs what comes due for `time`.
    void runFor(std::chrono::milliseconds time) {
        runUntil([] { return false; }, time);
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> ready_;
    std::multimap<Clock::time_point, std::function<void()>> timers_;
};

} // namespace zeb::test
