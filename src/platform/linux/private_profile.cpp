#include "platform/api/private_profile.h"

#include "platform/linux/file_write_lock.h"
#include "platform/linux/in_place_rewrite.h"
#include "platform/linux/ini_document.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/write_file_names.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

using Fd = UniqueFd;

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Links followed before a write gives up, as the system's own limit for a path.
constexpr int kMaxLinkHops = 40;

// Reads a whole regular file: 0, or the errno of the failure. A missing file is ENOENT; a directory
// (EISDIR), device or FIFO (EINVAL) and a file larger than kMaxProfileFileBytes (EFBIG) are refused without reading
// (never blocks on a FIFO: it is opened non-blocking).
int readFile(const fs::path& file, std::string& out, struct stat* info = nullptr) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (info)
        *info = st;
    if (st.st_size > kMaxProfileFileBytes)
        return EFBIG;
    out.reserve(static_cast<std::size_t>(st.st_size));
    // EFBIG too when it grew past the limit while being read.
    return readAll(fd.get(), out, static_cast<std::size_t>(kMaxProfileFileBytes));
}

// Gives the temporary file the target's POSIX ACL, or none when the target has none (a default ACL of the
// folder may have given it one). 0, or the errno of the failure.
int copyAccessAcl(const fs::path& target, int temporaryFd) {
    std::vector<char> acl(256);
    for (;;) {
        const ssize_t n = ::getxattr(target.c_str(), kAccessAcl, acl.data(), acl.size());
        if (n >= 0)
            return ::fsetxattr(temporaryFd, kAccessAcl, acl.data(), static_cast<std::size_t>(n), 0) == 0 ? 0 : errno;
        if (errno == ERANGE) {
            const ssize_t size = ::getxattr(target.c_str(), kAccessAcl, nullptr, 0);
            if (size < 0)
                return errno;
            acl.resize(static_cast<std::size_t>(size) + 64);
            continue;
        }
        if (errno != ENODATA && errno != EOPNOTSUPP)
            return errno;
        if (::fremovexattr(temporaryFd, kAccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
            return errno;
        return 0;
    }
}

// Replaces `target` by a file holding `data`: a temporary file in the same folder, flushed to disk, then
// renamed over the target. The target keeps its permission bits, ACL, owner and group (`existing` is its
// status and `old` its bytes; null for a new file). 0, or the errno of the failure; the target is then
// untouched. The caller holds the target's write lock from before the temporary file is made until after
// the rename, so a sweep never removes it.
int replaceFile(const fs::path& target, std::string_view data, const struct stat* existing, std::string_view old) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = temporaryFileTemplateFor(target);
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    // Also locked on its own until it is renamed or removed, and dropped by the system when the process
    // dies: a writer that could not take the write lock (a lock file it may not open) is still safe from a
    // sweep.
    ::flock(fd.get(), LOCK_EX);
    auto discard = [&](int error) {
        ::unlink(tmpl.c_str());
        return error;
    };
    // Where the replacement cannot be made the same file as the old one (another user's file, whose owner it
    // cannot be given back to, or an ACL this file system will not copy), the file is rewritten in place.
    auto inPlace = [&] {
        discard(0);
        return rewriteInPlace(target, static_cast<std::uint64_t>(existing->st_ino), old, data);
    };
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode;
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
            return inPlace();
    } else { // a new file gets the usual 0666 minus the umask
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (const int error = writeAll(fd.get(), data))
        return discard(error);
    if (::fchmod(fd.get(), mode & 07777) != 0)
        return discard(errno);
    // After the mode: setting an ACL sets the group bits to its mask, which is what they were.
    if (existing && copyAccessAcl(target, fd.get()) != 0)
        return inPlace();
    if (::fsync(fd.get()) != 0)
        return discard(errno);
    if (!fd.close() || ::rename(tmpl.c_str(), target.c_str()) != 0)
        return discard(errno);
    // Make the rename itself durable: the settings are rewritten just before the machine sleeps.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return 0;
}

// Whether a write may follow the link `link` (its lstat `st`): it belongs to this user or root and sits in
// a folder of this user or root that no one else may write. Otherwise another user could have put it there
// (a shared folder of a portable copy) to turn the write onto any file of this user's. The folder's group
// bits are its ACL mask, so no ACL entry grants a write they do not show.
bool mayFollow(const fs::path& link, const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return false;
    const fs::path dir = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folder {};
    return ::stat(dir.c_str(), &folder) == 0 && (folder.st_uid == me || folder.st_uid == 0) &&
           (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The file a write of `file` changes: `file` itself, or where the links it is lead, each of them one the
// write may follow. 0, or ELOOP for a link it must not follow (or too many links).
int writeTarget(const fs::path& file, fs::path& target) {
    fs::path p = file;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return 0; // a missing file is made by the write
        }
        if (!mayFollow(p, st))
            return ELOOP;
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            return ec.value();
        p = next.is_absolute() ? next : (p.has_parent_path() ? p.parent_path() : fs::path(".")) / next;
    }
    return ELOOP;
}

template <typename Apply> bool modifyFile(const fs::path& file, std::error_code* why, Apply apply) {
    auto fail = [why](int error) {
        if (why)
            *why = std::error_code(error, std::generic_category());
        return false;
    };
    fs::path target;
    if (const int error = writeTarget(file, target))
        return fail(error);
    const std::string lockFile = lockFileFor(target).string();
    const FileLock lock = acquireFileLock(lockFile);
    struct Release {
        const std::string& lockFile;
        ~Release() { releaseFileLock(lockFile); }
    } release{lockFile};
    if (lock == FileLock::Busy)
        return fail(EBUSY); // another process has held the file's lock for seconds: the file stays as it is
    // A crash during an in-place rewrite by this user left the old bytes aside: they are the file.
    restoreFromRecoveryCopy(target);
    std::string bytes;
    struct stat st {};
    const int readError = readFile(target, bytes, &st);
    if (readError != 0 && readError != ENOENT)
        return fail(readError);
    const bool exists = readError == 0;
    if (exists) {
        // A read-only file is never replaced, though the folder would allow a rename over it: no write bit
        // at all is the read-only attribute of the Windows files (root included); otherwise the system says
        // whether this user may write it.
        if ((st.st_mode & 0222) == 0)
            return fail(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
    }
    IniDocument doc = IniDocument::parse(bytes);
    apply(doc);
    std::string updated = doc.serialize();
    if (exists && updated == bytes)
        return true;
    if (const int error = replaceFile(target, updated, exists ? &st : nullptr, bytes))
        return fail(error);
    return true;
}

// The file a read of `file` reads: links are followed whoever made them (a read changes nothing).
fs::path readTarget(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec)))
        return file;
    const fs::path target = fs::weakly_canonical(file, ec);
    return ec ? file : target;
}

std::u16string cut(std::u16string_view text, std::size_t bufferChars) {
    if (bufferChars == 0)
        return {};
    return std::u16string(text.substr(0, bufferChars - 1));
}

} // namespace

std::u16string PrivateProfile::getString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view defaultValue, std::size_t bufferChars,
                                         const fs::path& file) const {
    const ReadRequest request{key, defaultValue, bufferChars};
    return std::move(getStrings(section, std::span(&request, 1), file).front());
}

std::vector<std::u16string> PrivateProfile::getStrings(std::u16string_view section,
                                                       std::span<const ReadRequest> requests,
                                                       const fs::path& file) const {
    std::optional<IniDocument> doc;
    std::string bytes;
    struct stat st {};
    if (readFile(file, bytes, &st) == 0) {
        // During an in-place rewrite by this user, or after a crash in one, the old version is the file.
        std::string kept;
        if (readOwnRecoveryCopy(readTarget(file), static_cast<std::uint64_t>(st.st_ino), kept))
            bytes = std::move(kept);
        doc = IniDocument::parse(bytes);
    }
    std::vector<std::u16string> results;
    results.reserve(requests.size());
    for (const ReadRequest& r : requests) {
        if (auto value = doc ? doc->value(section, r.key) : std::nullopt) {
            results.push_back(cut(*value, r.bufferChars));
            continue;
        }
        std::u16string_view def = r.defaultValue;
        while (!def.empty() && isProfileBlank(def.back()))
            def.remove_suffix(1);
        results.push_back(cut(def, r.bufferChars));
    }
    return results;
}

bool PrivateProfile::writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                                 const fs::path& file, std::error_code* why) {
    return modifyFile(file, why, [&](IniDocument& doc) { doc.set(section, key, value); });
}

bool PrivateProfile::writeStrings(std::u16string_view section, std::span<const Entry> entries, const fs::path& file,
                                  std::error_code* why) {
    return modifyFile(file, why, [&](IniDocument& doc) {
        for (const Entry& e : entries)
            doc.set(section, e.key, e.value);
    });
}

bool PrivateProfile::canOpenForReading(const fs::path& file) const {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxProfileFileBytes;
}

PrivateProfile::WriteLock PrivateProfile::lockForWriting(const fs::path& file) {
    return lockWaitingAtMost(file, kFileLockWait);
}

PrivateProfile::WriteLock PrivateProfile::tryLockForWriting(const fs::path& file) {
    return lockWaitingAtMost(file, std::chrono::milliseconds{0});
}

PrivateProfile::WriteLock PrivateProfile::lockWaitingAtMost(const fs::path& file, std::chrono::milliseconds wait) {
    fs::path target;
    if (writeTarget(file, target) != 0)
        target = file; // its writes are refused; the lock is the link's own
    WriteLock lock;
    lock.lockFile_ = lockFileFor(target).string();
    const FileLock taken = acquireFileLock(lock.lockFile_, wait);
    lock.crossProcess_ = taken == FileLock::Shared;
    lock.busy_ = taken == FileLock::Busy;
    lock.held_ = true;
    return lock;
}

PrivateProfile::WriteLock::WriteLock(WriteLock&& other) noexcept
    : lockFile_(std::move(other.lockFile_)), held_(std::exchange(other.held_, false)),
      crossProcess_(std::exchange(other.crossProcess_, false)), busy_(std::exchange(other.busy_, false)) {}

PrivateProfile::WriteLock& PrivateProfile::WriteLock::operator=(WriteLock&& other) noexcept {
    if (this != &other) {
        release();
        lockFile_ = std::move(other.lockFile_);
        held_ = std::exchange(other.held_, false);
        crossProcess_ = std::exchange(other.crossProcess_, false);
        busy_ = std::exchange(other.busy_, false);
    }
    return *this;
}

PrivateProfile::WriteLock::~WriteLock() {
    release();
}

void PrivateProfile::WriteLock::release() {
    if (std::exchange(held_, false))
        releaseFileLock(lockFile_);
}

std::size_t PrivateProfile::sweepStaleTemporaryFiles(const fs::path& file) {
    fs::path target;
    if (writeTarget(file, target) != 0)
        return 0;
    // No write of the file is under way in any process that takes the lock.
    const WriteLock lock = lockForWriting(file);
    if (lock.busy())
        return 0; // a write of another process is still under way
    std::size_t removed = restoreFromRecoveryCopy(target) ? 1 : 0;
    struct stat current {};
    const bool exists = ::stat(target.c_str(), &current) == 0;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string targetName = target.filename().string();
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return removed;
    std::vector<std::string> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        const auto inode = recoveryInodeOf(name, targetName);
        // A recovery copy of an older file: the file was replaced since, so the copy is no version of it.
        if (isTemporaryFileNameOf(name, targetName) || (inode && (!exists || *inode != current.st_ino)))
            candidates.push_back(std::move(name));
    }
    for (const std::string& name : candidates) {
        // Opened without following links, so the checks below are about the entry itself.
        Fd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a write in progress in a process that could not take the write lock
        // Still the same file under that name, so the lock taken is the lock of what is removed.
        if (::fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev)
            continue;
        if (::unlinkat(dirFd.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace zeb::platform
