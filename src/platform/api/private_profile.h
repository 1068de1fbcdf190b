#pragma once

// Read and write services for the INI files of the program (config.ini, profile exchange files, macro
// files, skin layout files), with the observable behaviour of the Windows private-profile services so
// that files written by either side read the same on the other.
//
// Every call opens, reads and closes the file; nothing is cached. Writes replace the file atomically
// (temporary file, fsync, rename), so a reader or a crash sees either the old or the new complete file.
// A file of another user that this one may write is rewritten in place instead (a replacement could not be
// handed back to its owner); a recovery copy of the old bytes stays beside it until the new ones are on
// the disk, and the next write, sweep or read of the file uses it if a crash came in between.
//
// Every write is a read-modify-write under a lock shared by all threads and all processes that write the
// file (the driver, the shell tool, a second copy): an advisory lock (flock) on ".<name>.zeb-lock" beside
// the file, made while held and removed on release. lockForWriting holds the same lock over a caller's own
// read-modify-write (read a profile, change a key, write it back); the writes inside take it again
// without waiting. Safe to call from any thread.
//
// The reads and writes are virtual so that a caller can put a layer of its own over one file (the driver
// keeps the saves of config.ini that could not take the lock at once in memory, see ConfigSaver).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zeb::platform {

// The largest file read: config.ini, layout and macro files are a few KiB to a few hundred KiB; a larger
// file is treated as unreadable (reads give the defaults, writes leave it alone) rather than loaded whole
// into memory, whatever a user picks in a file dialog.
inline constexpr std::int64_t kMaxProfileFileBytes = 4 * 1024 * 1024;

class PrivateProfile {
public:
    PrivateProfile() = default;
    PrivateProfile(const PrivateProfile&) = default;
    PrivateProfile& operator=(const PrivateProfile&) = default;
    virtual ~PrivateProfile() = default;

    struct Entry {
        std::u16string_view key;
        std::u16string_view value;
    };
    struct ReadRequest {
        std::u16string_view key;
        std::u16string_view defaultValue;
        std::size_t bufferChars;
    };

    // The value of `key` in `section`, cut to bufferChars - 1 code units (bufferChars counts the
    // terminator, as a Windows read buffer does; 0 gives an empty result). A missing or unreadable file,
    // section or key gives `defaultValue` with its trailing blanks removed, cut the same way.
    std::u16string getString(std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue,
                             std::size_t bufferChars, const std::filesystem::path& file) const;

    // getString for each request in order, answered from one reading of the file: the same results as
    // single reads, and all of them from the same version of the file.
    virtual std::vector<std::u16string> getStrings(std::u16string_view section, std::span<const ReadRequest> requests,
                                                   const std::filesystem::path& file) const;

    // Holds the write lock of one file for as long as it lives; released on the thread that took it.
    // Writes of the same file on that thread go through; every other writer, in this process or another,
    // waits until it is released. Another process that keeps the lock for seconds (stopped, or holding it
    // on purpose) is waited for only so long: the lock is then busy, and every write of the file under it
    // fails with EBUSY, leaving the file as it is.
    class WriteLock {
    public:
        WriteLock() = default;
        WriteLock(WriteLock&& other) noexcept;
        WriteLock& operator=(WriteLock&& other) noexcept;
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;
        ~WriteLock();

        // False when only this process is kept out: the lock file could not be made or opened (a folder
        // this user may not write, where a write fails anyway).
        bool sharedWithOtherProcesses() const { return crossProcess_; }
        // True when another process kept the lock past the wait: nothing of the file may be written.
        bool busy() const { return busy_; }

    private:
        friend class PrivateProfile;
        void release();

        std::string lockFile_;
        bool held_ = false;
        bool crossProcess_ = false;
        bool busy_ = false;
    };

    // The write lock of `file` (of what a trusted link leads to: the file that is rewritten). Waits while
    // another thread or process holds it, another process for a few seconds at most (then busy()).
    [[nodiscard]] WriteLock lockForWriting(const std::filesystem::path& file);
    // The same lock taken only if no other process holds it now: busy() at once otherwise, without waiting.
    // Another thread of this process that holds it is still waited for (its writes take milliseconds).
    [[nodiscard]] WriteLock tryLockForWriting(const std::filesystem::path& file);

    // Writes key=value into section, creating the file or the section when missing. Returns false when
    // the file could not be written (it is then unchanged), and then sets `why` when given: the system's
    // reason (no space, no permission, ...). A file without any write permission bit (mode 0444) is
    // read-only as on Windows, for root too: it is never replaced. A rewrite keeps the file's mode, owner,
    // group and POSIX ACL. A symbolic link is followed only when it belongs to this user or root and sits
    // in a folder no other user may write; any other link is refused with ELOOP (another user could have
    // put it there to turn this write onto a file of this user's).
    virtual bool writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                             const std::filesystem::path& file, std::error_code* why = nullptr);

    // The same as writeString for each entry in order, with one file replacement: the result is the file
    // the single writes would give, and no reader ever sees only some of the entries.
    virtual bool writeStrings(std::u16string_view section, std::span<const Entry> entries,
                              const std::filesystem::path& file, std::error_code* why = nullptr);

    // True when the file exists as a regular file of at most kMaxProfileFileBytes and can be opened for
    // reading.
    bool canOpenForReading(const std::filesystem::path& file) const;

    // Under the file's write lock: restores the file from a recovery copy of this user that a crash left
    // during an in-place rewrite, and removes what writes of `file` left behind when their process died:
    // temporary files (".<name>.zeb-tmp-" and six letters or digits in the same folder) and recovery
    // copies of an older version of the file. Only regular files of those exact names owned by this user
    // go. Returns how many temporary files and recovery copies were removed or used.
    std::size_t sweepStaleTemporaryFiles(const std::filesystem::path& file);

private:
    WriteLock lockWaitingAtMost(const std::filesystem::path& file, std::chrono::milliseconds wait);
};

// Whether `name` is the name of a temporary file of a write of the file named `target`
// (".<target>.zeb-tmp-" and six letters or digits), as sweepStaleTemporaryFiles recognises them.
bool isTemporaryFileNameOf(std::string_view name, std::string_view target);

// The name of the recovery copy an in-place rewrite of the file named `target`, inode `inode`, keeps
// while it writes: ".<target>.zeb-recover-<inode>".
std::string recoveryFileNameOf(std::string_view target, std::uint64_t inode);

} // namespace zeb::platform
