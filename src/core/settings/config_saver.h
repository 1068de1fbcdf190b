#pragma once

// The driver's view of its INI files, so that a save of config.ini never keeps the thread that asks for it
// waiting on another process. Every read and write goes to the files as PrivateProfile does, with one
// difference for the file named by deferWritesOf (config.ini): a write that cannot take the file's lock at
// once, because another process holds it (a stopped zeb-gmouse-ctl, a member of a shared folder's group),
// is kept in memory and written by the saver's own thread as soon as the lock is free. Writes are kept and
// written in the order they were asked for, so a later value is never lost to an earlier one; while one
// waits, later writes of the file queue behind it rather than overtake it. Reads of the file see what waits
// on top of what the file holds, so nobody reads back older values while a save is pending.
//
// A pending write waits for the lock as long as any writer does (kPendingSaveWait, from the first write
// that had to wait); then every write still waiting fails together, the file stays as it was, and the
// failure listener is told once, on the saver's thread. end() gives what waits a bounded last try and stops
// the thread: after it returns nothing is written, and every later write is refused as the driver's end.
//
// Threads: the driver's thread and the executor's write and read; the saver's thread writes what waits.
// Writers are served one at a time (the check for waiting writes and the write itself go together), readers
// only look at what waits for a moment.

#include "core/app/save_failure.h"
#include "platform/api/private_profile.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zeb {

// How long a pending save waits for another process's lock before it fails: as long as a writer that waits
// on the lock itself, so the user meets one bounded wait whichever thread waits.
inline constexpr std::chrono::milliseconds kPendingSaveWait{5000};

class ConfigSaver : public platform::PrivateProfile {
public:
    // `files` does the reads and the writes; it must outlive the saver.
    explicit ConfigSaver(platform::PrivateProfile& files) : files_(files) {}
    ~ConfigSaver() override;
    ConfigSaver(const ConfigSaver&) = delete;
    ConfigSaver& operator=(const ConfigSaver&) = delete;

    // The file whose writes may wait; before the first write of it. Other files are read and written as
    // PrivateProfile does.
    void deferWritesOf(const std::filesystem::path& file);
    // Told of a pending save that finally failed (the file, and why: EBUSY when the lock stayed held), on
    // the saver's thread. Not told once end() has begun. Set before the first write.
    void setFailureListener(std::function<void(const SaveResult&)> listener) { failed_ = std::move(listener); }

    // The bounded last try: waits at most `lastTry` for what is still pending to be written, then stops the
    // saver. The first save that could not be written (ok when everything landed). Idempotent.
    SaveResult end(std::chrono::milliseconds lastTry);

    std::vector<std::u16string> getStrings(std::u16string_view section, std::span<const ReadRequest> requests,
                                           const std::filesystem::path& file) const override;
    // True when written or pending; false, with `why`, when the file could not be written at once (a
    // read-only file, a full disk, ...) or the saver has ended.
    bool writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                     const std::filesystem::path& file, std::error_code* why = nullptr) override;
    bool writeStrings(std::u16string_view section, std::span<const Entry> entries, const std::filesystem::path& file,
                      std::error_code* why = nullptr) override;

private:
    struct PendingWrite {
        std::u16string section;
        std::vector<std::pair<std::u16string, std::u16string>> entries; // key, value
    };
    using Clock = std::chrono::steady_clock;

    void run();
    void report(const SaveResult& failure);

    platform::PrivateProfile& files_;
    std::function<void(const SaveResult&)> failed_;

    // Serialises writers of the deferred file: whether to write at once or to queue is decided and done
    // under it. Never taken by the saver's thread.
    std::mutex writeMutex_;
    bool ended_ = false; // under writeMutex_
    std::thread saver_;  // started by the first write that waits; under writeMutex_

    // What waits, in order, and the saver's state; short holds only, never across a file call.
    mutable std::mutex queueMutex_;
    std::condition_variable wake_;
    std::filesystem::path deferred_;
    std::deque<PendingWrite> pending_;
    Clock::time_point waitingSince_{}; // when the oldest write of pending_ began to wait
    bool ending_ = false;
    Clock::time_point endBy_{};
    SaveResult endFailure_;
};

} // namespace zeb
