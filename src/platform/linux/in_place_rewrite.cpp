#include "platform/linux/in_place_rewrite.h"

#include "platform/api/private_profile.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/write_file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

using Fd = UniqueFd;

void syncFolderOf(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dirFd.get() >= 0)
        ::fsync(dirFd.get());
}

// The bytes `data` over the file's own, the file cut to their length and flushed. The room is taken first,
// so a full disk (or the file size limit) refuses the write before a byte of the old content is overwritten.
int overwrite(const fs::path& target, std::string_view data) {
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

// The recovery copy, whole or not at all: written to a temporary file (which the sweep removes when a
// crash leaves it), flushed, then renamed to its name, and the folder flushed.
int writeRecoveryCopy(const fs::path& copy, const fs::path& target, std::string_view bytes) {
    std::string tmpl = temporaryFileTemplateFor(target);
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC)); // 0600: the old bytes are this user's copy
    if (fd.get() < 0)
        return errno;
    int error = writeAll(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (error == 0 && !fd.close())
        error = errno;
    if (error == 0 && ::rename(tmpl.c_str(), copy.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tmpl.c_str());
        return error;
    }
    syncFolderOf(copy);
    return 0;
}

void removeRecoveryCopy(const fs::path& copy) {
    ::unlink(copy.c_str());
    syncFolderOf(copy);
}

} // namespace

int rewriteInPlace(const fs::path& target, std::uint64_t inode, std::string_view oldBytes, std::string_view newBytes) {
    const fs::path copy = recoveryFileFor(target, inode);
    if (const int error = writeRecoveryCopy(copy, target, oldBytes))
        return error;
    const int error = overwrite(target, newBytes);
    if (error != 0 && overwrite(target, oldBytes) != 0)
        return error; // the copy stays: the next write or start puts the old bytes back
    removeRecoveryCopy(copy);
    return error;
}

bool readOwnRecoveryCopy(const fs::path& target, std::uint64_t inode, std::string& bytes) {
    const fs::path copy = recoveryFileFor(target, inode);
    Fd fd(::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           readAll(fd.get(), bytes, static_cast<std::size_t>(kMaxProfileFileBytes)) == 0;
}

bool restoreFromRecoveryCopy(const fs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string bytes;
    if (!readOwnRecoveryCopy(target, st.st_ino, bytes))
        return false;
    if (overwrite(target, bytes) != 0)
        return false; // the copy stays for the next try
    removeRecoveryCopy(recoveryFileFor(target, st.st_ino));
    return true;
}

} // namespace zeb::platform
