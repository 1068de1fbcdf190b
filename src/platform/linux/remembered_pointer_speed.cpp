#include "platform/linux/remembered_pointer_speed.h"

#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <system_error>

namespace zeb::platform {

namespace {

constexpr std::u16string_view kSection = u"DesktopPointerSpeed";
constexpr std::u16string_view kDesktopKey = u"Desktop";
constexpr std::u16string_view kRecordKey = u"Value";
// Far longer than any record of a desktop's mice.
constexpr std::size_t kRecordChars = 4096;
// Far larger than any file of ours; a bigger one is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The records are ASCII (device names and numbers); anything else never came from a backend.
std::u16string wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::optional<std::string> narrow(std::u16string_view text) {
    std::string result;
    for (const char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        result += static_cast<char>(c);
    }
    return result;
}

// The bytes of `file` when it is a regular file of this user's that no one else may write, read through one
// open that follows no link, so that what was checked is what is read.
std::optional<std::string> ownFileBytes(const std::filesystem::path& file, struct stat* opened = nullptr) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    if (opened)
        *opened = st;
    std::string bytes;
    if (readAll(fd.get(), bytes, kMaxFileBytes) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace

bool moveOldRememberedSpeed(const std::filesystem::path& configFolder, const std::filesystem::path& stateFolder) {
    const std::filesystem::path old = configFolder / kOldRememberedSpeedFileName;
    const std::filesystem::path target = stateFolder / kRememberedSpeedFileName;
    struct stat st {};
    if (::lstat(old.c_str(), &st) != 0)
        return true;
    struct stat moved {};
    const auto bytes = ownFileBytes(old, &moved);
    if (!bytes)
        return true; // another user's, or a link: not the user's desktop state
    if (::lstat(target.c_str(), &st) == 0)
        return true; // a newer value is kept already; the old one stays for the user to look at
    // Written whole under another name in the private folder, then given its name.
    const std::filesystem::path temporary = target.string() + ".moving";
    {
        UniqueFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.get() < 0 || writeAll(out.get(), *bytes) != 0 || ::fsync(out.get()) != 0 || !out.close()) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Only the file that was read goes: one a member of a shared folder put in its place meanwhile stays.
    if (::lstat(old.c_str(), &st) == 0 && st.st_dev == moved.st_dev && st.st_ino == moved.st_ino)
        ::unlink(old.c_str());
    return true;
}

RememberedPointerSpeed::RememberedPointerSpeed(std::unique_ptr<PointerSettings> desktopSpeed, std::string desktop,
                                               const std::filesystem::path& stateFolder)
    : inner_(std::move(desktopSpeed)), desktop_(std::move(desktop)), file_(stateFolder / kRememberedSpeedFileName) {}

bool RememberedPointerSpeed::ownFileThere() const {
    return ownFileBytes(file_).has_value();
}

std::optional<RememberedPointerSpeed::Remembered> RememberedPointerSpeed::readFile() const {
    if (!ownFileThere())
        return std::nullopt;
    const std::array<PrivateProfile::ReadRequest, 2> requests{
        {{kDesktopKey, u"", kRecordChars}, {kRecordKey, u"", kRecordChars}}};
    const std::vector<std::u16string> values = files_.getStrings(kSection, requests, file_);
    const auto desktop = narrow(values[0]);
    const auto record = narrow(values[1]);
    return Remembered{desktop.value_or(std::string()), record.value_or(std::string())};
}

RememberedPointerSpeed::Leftover RememberedPointerSpeed::putBackFromFile() {
    const auto remembered = readFile();
    if (!remembered)
        return Leftover::None;
    // Another desktop's file is kept for it, and this run writes none of its own; a file of this desktop that
    // cannot be put back now is never overwritten.
    remembered_ = true;
    if (remembered->desktop != desktop_)
        return Leftover::OtherDesktop;
    if (!inner_->restoreSpeedRecord(remembered->record))
        return Leftover::Refused;
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    remembered_ = false;
    return Leftover::PutBack;
}

bool RememberedPointerSpeed::putBackLeftover() {
    std::scoped_lock lock(mutex_);
    return putBackFromFile() != Leftover::Refused;
}

bool RememberedPointerSpeed::setPointerSpeed(int speed) {
    std::scoped_lock lock(mutex_);
    if (!remembered_ && !ownFileThere()) {
        if (const auto record = inner_->speedRecord()) {
            const std::u16string desktop = wide(desktop_);
            const std::u16string value = wide(*record);
            const std::array<PrivateProfile::Entry, 2> entries{{{kDesktopKey, desktop}, {kRecordKey, value}}};
            std::error_code why;
            if (files_.writeStrings(kSection, entries, file_, &why))
                remembered_ = true;
            else // the close routine still puts the speed back; only a kill would leave it changed
                std::fprintf(stderr, "ZEB_GMouse: cannot keep the desktop's pointer speed in %s (%s)\n", file_.c_str(),
                             why.message().c_str());
        }
    } else if (!remembered_) {
        remembered_ = true; // a file this run did not write: it holds the older, true value
    }
    return inner_->setPointerSpeed(speed);
}

void RememberedPointerSpeed::restorePointerSpeed(int speedAtExit) {
    std::scoped_lock lock(mutex_);
    // The file holds the value from before any driver changed it; without one (it could not be written),
    // the backend's own memory of this run.
    if (!remembered_ || putBackFromFile() != Leftover::PutBack)
        inner_->restorePointerSpeed(speedAtExit);
}

} // namespace zeb::platform
