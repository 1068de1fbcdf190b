#include "platform/api/private_profile.h"

#include "platform/linux/ini_document.h"
#include "platform/linux/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

// Serialises the read-modify-write of every INI write in the process: the window thread and the executor
// thread both write config.ini.
std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

using Fd = UniqueFd;

// Letters and digits mkostemp puts in place of "XXXXXX".
constexpr std::size_t kTemporarySuffixChars = 6;

// Reads a whole regular file: 0, or the errno of the failure. A missing file is ENOENT; a directory
// (EISDIR), device or FIFO (EINVAL) and a file larger than kMaxProfileFileBytes (EFBIG) are refused without reading (never blocks on a FIFO: it is opened
// non-blocking).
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
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (out.size() + static_cast<std::size_t>(n) > kMaxProfileFileBytes)
            return EFBIG; // grew while being read
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// 0, or the errno of the failed write (ENOSPC on a full disk, EFBIG past the file size limit).
int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Rewrites the file itself, keeping its inode and so its owner, group and links: only for a file this
// user may write but cannot hand back to its owner after a replacement. Not atomic against a crash, but
// the room for the whole new content is taken first, so a full disk (or the file size limit) refuses the
// write before a byte of the old content is overwritten.
int rewriteInPlace(const fs::path& target, std::string_view data) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return errno;
    if (!data.empty()) {
        int reserved = 0;
        do
            reserved = ::fallocate(fd.get(), 0, 0, static_cast<off_t>(data.size()));
        while (reserved != 0 && errno == EINTR);
        // A file system that cannot reserve room is written without it.
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
    }
    if (const int error = writeAll(fd.get(), data))
        return error;
    if (::ftruncate(fd.get(), static_cast<off_t>(data.size())) != 0 || ::fsync(fd.get()) != 0)
        return errno;
    return fd.close() ? 0 : errno;
}

// Replaces `target` by a file holding `data`: a temporary file in the same folder, flushed to disk, then
// renamed over the target. The target keeps its permission bits, owner and group (`existing` is its
// status; null for a new file). 0, or the errno of the failure; the target is then untouched.
int replaceFile(const fs::path& target, std::string_view data, const struct stat* existing) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    // Held until the file is renamed or removed, and dropped by the system when the process dies: a
    // sweep at start-up removes only temporary files no live write holds.
    ::flock(fd.get(), LOCK_EX);
    auto discard = [&](int error) {
        ::unlink(tmpl.c_str());
        return error;
    };
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode;
        // A replacement belongs to whoever writes it; give it back to the old file's owner and group. When
        // that is not allowed (a shared file of another user), rewrite the file in place instead.
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
            discard(0);
            return rewriteInPlace(target, data);
        }
    } else { // a new file gets the usual 0666 minus the umask
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (const int error = writeAll(fd.get(), data))
        return discard(error);
    if (::fchmod(fd.get(), mode & 07777) != 0 || ::fsync(fd.get()) != 0)
        return discard(errno);
    if (!fd.close() || ::rename(tmpl.c_str(), target.c_str()) != 0)
        return discard(errno);
    // Make the rename itself durable: the settings are rewritten just before the machine sleeps.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return 0;
}

// A symbolic link stays a link: the file it points to is the one rewritten. Empty when it cannot be
// resolved.
fs::path writeTarget(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec)))
        return file;
    fs::path target = fs::weakly_canonical(file, ec);
    return ec ? fs::path() : target;
}

template <typename Apply> bool modifyFile(const fs::path& file, std::error_code* why, Apply apply) {
    auto fail = [why](int error) {
        if (why)
            *why = std::error_code(error, std::generic_category());
        return false;
    };
    std::scoped_lock lock(writeMutex());
    const fs::path target = writeTarget(file);
    if (target.empty())
        return fail(ENOENT);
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
    if (const int error = replaceFile(target, updated, exists ? &st : nullptr))
        return fail(error);
    return true;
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
    if (readFile(file, bytes) == 0)
        doc = IniDocument::parse(bytes);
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

bool isTemporaryFileNameOf(std::string_view name, std::string_view target) {
    if (target.empty() || name.size() != target.size() + 2 + kTemporarySuffixChars || name[0] != '.' ||
        name.substr(1, target.size()) != target || name[1 + target.size()] != '.')
        return false;
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffixChars);
    return std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::size_t PrivateProfile::sweepStaleTemporaryFiles(const fs::path& file) {
    std::scoped_lock lock(writeMutex()); // none of this process's writes is under way
    const fs::path target = writeTarget(file);
    if (target.empty())
        return 0;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string targetName = target.filename().string();
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return 0;
    std::vector<std::string> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isTemporaryFileNameOf(name, targetName))
            candidates.push_back(std::move(name));
    }
    std::size_t removed = 0;
    for (const std::string& name : candidates) {
        // Opened without following links, so the checks below are about the entry itself.
        Fd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a write in progress in another process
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
