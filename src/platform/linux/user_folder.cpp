#include "platform/linux/user_folder.h"
#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace zeb::platform {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr std::string_view kSeedMark = ".seed-";
constexpr mode_t kFileMode = 0600;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

using Fd = UniqueFd;

// mkdir -p, with every folder it makes private to the user. True when `folder` was made now.
bool makeFolders(const fs::path& folder, SeedReport& report) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            report.problems.push_back({folder, std::make_error_code(std::errc::not_a_directory)});
        return false;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        makeFolders(parent, report);
        if (!report.ok())
            return false;
    }
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        report.problems.push_back({folder, lastError()});
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies source to a temporary file in the target's folder, flushed; the temporary's path, or empty with
// the problem recorded.
fs::path writeTemporaryCopy(const fs::path& source, const fs::path& target, SeedReport& report) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        report.problems.push_back({source, lastError()});
        return {};
    }
    std::random_device random;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target;
        temporary += std::string(kSeedMark) + std::to_string(random());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        report.problems.push_back({target, lastError()});
        return {};
    }
    Fd out(fd);
    // Locked until the process ends (the copy is removed before then): a sweep of another start at the same
    // moment leaves it alone.
    ::flock(out.get(), LOCK_EX);
    char buffer[16384];
    bool good = true;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            report.problems.push_back({source, lastError()});
            good = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer, static_cast<std::size_t>(n))) {
            report.problems.push_back({target, lastError()});
            good = false;
            break;
        }
    }
    // The umask may have narrowed the mode further; it never widens it. Set it exactly.
    if (good && (::fchmod(out.get(), kFileMode) != 0 || ::fsync(out.get()) != 0 || !out.close())) {
        report.problems.push_back({target, lastError()});
        good = false;
    }
    if (!good) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

// Removes the copies a start killed before it could link them under their names left in `folder`: this
// user's regular files "<name>.seed-<digits>" that no start at this moment holds locked.
void sweepSeedLeftovers(const fs::path& folder, std::span<const std::string_view> names) {
    Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return;
    std::vector<std::string> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        for (const std::string_view name : names)
            if (isSeedLeftoverNameOf(entry, name))
                candidates.push_back(entry);
    }
    for (const std::string& name : candidates) {
        Fd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            ::unlinkat(dirFd.get(), name.c_str(), 0);
    }
}

void seedFile(const fs::path& source, const fs::path& target, const std::string& name, SeedReport& report) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0)
        return; // the user's own file, or a link the user made: never replaced
    const fs::path temporary = writeTemporaryCopy(source, target, report);
    if (temporary.empty())
        return;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        report.copied.push_back(name);
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
        // A file system without hard links: rename, after a last look that the name is still free.
        // A name taken meanwhile keeps its file.
        if (::lstat(target.c_str(), &st) != 0) {
            if (::rename(temporary.c_str(), target.c_str()) == 0)
                report.copied.push_back(name);
            else
                report.problems.push_back({target, lastError()});
        }
    } else if (errno != EEXIST) {
        report.problems.push_back({target, lastError()});
    }
    ::unlink(temporary.c_str());
    // The folder entry itself must survive a crash too.
    if (Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

std::string SeedReport::describe() const {
    std::string text;
    for (const SeedProblem& p : problems)
        text += "cannot create or read " + p.path.string() + ": " + p.error.message() + "\n";
    return text;
}

SeedReport seedUserFolder(const std::filesystem::path& folder, const std::filesystem::path& sourceFolder,
                          std::span<const std::string_view> names) {
    SeedReport report;
    report.createdFolder = makeFolders(folder, report);
    if (!report.ok())
        return report;
    sweepSeedLeftovers(folder, names);
    for (const std::string_view name : names)
        seedFile(sourceFolder / name, folder / name, std::string(name), report);
    return report;
}

bool isSeedLeftoverNameOf(std::string_view entry, std::string_view name) {
    if (name.empty() || entry.size() <= name.size() + kSeedMark.size() || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), kSeedMark.size()) != kSeedMark)
        return false;
    const std::string_view digits = entry.substr(name.size() + kSeedMark.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace zeb::platform
