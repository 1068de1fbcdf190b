/*
 * Wraps a PrivateProfile so that a write to one chosen file whose lock another process holds is
 * queued and later written by a background thread. writeMutex_ serialises the writers of that
 * file. The queue, the deadlines and the end state sit under queueMutex_, which is held only
 * briefly. The first write that must wait starts the saver thread, which tries the lock every
 * kRetryPause until kPendingSaveWait after the oldest write began waiting; then the whole queue
 * fails and is reported once. Reads lay the queued values over the file, and end() sets a last
 * deadline, wakes the thread and joins it.
 */
#include "core/settings/config_saver.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zeb {

namespace {

// How long the saver sleeps between tries while another process holds the lock.
constexpr std::chrono::milliseconds kRetryPause{10};

// Only ASCII letters are folded; every other character is compared as it is.
char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Section and key names match without regard to ASCII case, as the files' own reads match them.
bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return foldAscii(x) == foldAscii(y); });
}

} // namespace

ConfigSaver::~ConfigSaver() {
    // A zero last try still lets the saver try the lock once more without waiting before it is
    // joined.
    end(std::chrono::milliseconds{0});
}

void ConfigSaver::deferWritesOf(const std::filesystem::path& file) {
    std::scoped_lock queue(queueMutex_);
    // A later call replaces the earlier path.
    deferred_ = file;
}

std::vector<std::u16string> ConfigSaver::getStrings(std::u16string_view section, std::span<const ReadRequest> requests,
                                                    const std::filesystem::path& file) const {
    // What waits is looked at before the file is read: a write that lands in between is then in both.
    std::vector<std::optional<std::u16string>> waiting(requests.size());
    {
        std::scoped_lock queue(queueMutex_);
        // Only reads of the deferred file, while something waits, look at the queue; every other
        // read goes straight to the file.
        if (!pending_.empty() && file == deferred_)
            for (const PendingWrite& write : pending_) {
                if (!sameName(write.section, section))
                    continue;
                // The queue is in request order, so a later write of a key overwrites an earlier
                // one here.
                for (const auto& [key, value] : write.entries)
                    for (std::size_t i = 0; i < requests.size(); ++i)
                        if (sameName(key, requests[i].key))
                            waiting[i] = value; // the latest write of the key counts
            }
    }
    // The file is read without holding the queue lock.
    std::vector<std::u16string> results = files_.getStrings(section, requests, file);
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (waiting[i])
            results[i] =
                requests[i].bufferChars == 0 ? std::u16string() : waiting[i]->substr(0, requests[i].bufferChars - 1);
    return results;
}

bool ConfigSaver::writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                              const std::filesystem::path& file, std::error_code* why) {
    const Entry entry{key, value};
    return writeStrings(section, std::span(&entry, 1), file, why);
}

bool ConfigSaver::writeStrings(std::u16string_view section, std::span<const Entry> entries,
                               const std::filesystem::path& file, std::error_code* why) {
    bool deferrable = false;
    {
        std::scoped_lock queue(queueMutex_);
        // An empty deferred_ means no file defers its writes.
        deferrable = !deferred_.empty() && file == deferred_;
    }
    if (!deferrable)
        return files_.writeStrings(section, entries, file, why);
    // writeMutex_ is held across both the decision and the write, so a second writer cannot slip
    // in between.
    std::scoped_lock writer(writeMutex_);
    // After end(), writes of the deferred file are refused; writes of other files still go
    // straight through above.
    if (ended_) {
        if (why)
            *why = driverEndedError();
        return false;
    }
    PendingWrite write{std::u16string(section), {}};
    for (const Entry& e : entries)
        write.entries.emplace_back(e.key, e.value);
    {
        std::scoped_lock queue(queueMutex_);
        // If anything is queued, the new write joins the queue even when the lock is free, so it
        // cannot land before older writes. It reports true although it is not yet written.
        if (!pending_.empty()) { // behind what waits, never ahead of it
            pending_.push_back(std::move(write));
            wake_.notify_one();
            return true;
        }
    }
    {
        // The lock is only tried, never waited on, and it is released at the end of this block.
        const WriteLock lock = files_.tryLockForWriting(file);
        if (!lock.busy())
            return files_.writeStrings(section, entries, file, why); // under the lock just taken: no wait
    }
    {
        std::scoped_lock queue(queueMutex_);
        pending_.push_back(std::move(write));
        // The queue was empty, so this write is the oldest one and its kPendingSaveWait starts
        // now.
        waitingSince_ = Clock::now();
    }
    // The thread is started once and stays joinable until end() joins it.
    if (!saver_.joinable())
        saver_ = std::thread([this] { run(); });
    wake_.notify_one();
    return true;
}

void ConfigSaver::run() {
    std::unique_lock queue(queueMutex_);
    for (;;) {
        // The thread wakes on a new write, on end(), or when a retry pause set below runs out.
        wake_.wait(queue, [this] { return ending_ || !pending_.empty(); });
        // The thread stops only when ending with nothing left, so end() never drops a write
        // without first trying it.
        if (pending_.empty())
            return; // ending, and everything landed or failed
        // The batch is copied so the file work runs without the queue lock; writes queued
        // meanwhile go behind it.
        const std::vector<PendingWrite> batch(pending_.begin(), pending_.end());
        const std::filesystem::path file = deferred_;
        queue.unlock();

        bool wrote = false;
        SaveResult failure;
        {
            // The whole batch is written in order under one lock.
            const WriteLock lock = files_.tryLockForWriting(file);
            if (!lock.busy()) {
                wrote = true;
                for (const PendingWrite& write : batch) {
                    std::vector<Entry> entries;
                    entries.reserve(write.entries.size());
                    for (const auto& [key, value] : write.entries)
                        entries.push_back({key, value});
                    std::error_code why;
                    // Only the first failure is kept, but the rest of the batch is still written.
                    if (!files_.writeStrings(write.section, entries, file, &why) && failure.ok())
                        failure = {file, why};
                }
            }
        }

        queue.lock();
        const Clock::time_point now = Clock::now();
        if (wrote) {
            // Reads see the file from now on; what was queued meanwhile waits from now.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
            waitingSince_ = now;
        } else {
            // For example, if the oldest write has waited 3 s, the next try comes 10 ms later; at
            // 5 s everything fails. While ending, endBy_ cuts the deadline short if it comes
            // earlier.
            Clock::time_point deadline = waitingSince_ + kPendingSaveWait;
            if (ending_)
                deadline = std::min(deadline, endBy_);
            if (now < deadline) {
                // A new write or end() wakes this wait early as well.
                wake_.wait_until(queue, std::min(now + kRetryPause, deadline));
                continue;
            }
            // Everything still queued fails together with EBUSY, including writes queued after the
            // batch.
            pending_.clear();
            failure = {file, std::make_error_code(std::errc::device_or_resource_busy)};
        }
        if (failure.ok())
            continue;
        // During end() the listener is not told; the first failure is kept for end() to return.
        if (ending_) {
            if (endFailure_.ok())
                endFailure_ = failure;
        } else if (failed_) {
            // The listener runs without the queue lock, so reads and new queueing are not held up
            // meanwhile.
            queue.unlock();
            failed_(failure);
            queue.lock();
        }
    }
}

SaveResult ConfigSaver::end(std::chrono::milliseconds lastTry) {
    {
        std::scoped_lock writer(writeMutex_);
        // Only the first call sets the deadline; a later call joins nothing new and returns the
        // stored failure.
        if (!ended_) {
            ended_ = true;
            std::scoped_lock queue(queueMutex_);
            ending_ = true;
            endBy_ = Clock::now() + lastTry;
        }
    }
    // notify_all wakes any wait in run() so the thread sees ending_.
    wake_.notify_all();
    // No writer starts the thread once ended_ is set.
    if (saver_.joinable())
        saver_.join();
    std::scoped_lock queue(queueMutex_);
    return endFailure_;
}

} // namespace zeb
