#include "platform/linux/remembered_pointer_speed.h"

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

} // namespace

RememberedPointerSpeed::RememberedPointerSpeed(std::unique_ptr<PointerSettings> desktopSpeed, std::string desktop,
                                               const std::filesystem::path& userFolder)
    : inner_(std::move(desktopSpeed)), desktop_(std::move(desktop)), file_(userFolder / kRememberedSpeedFileName) {}

std::optional<RememberedPointerSpeed::Remembered> RememberedPointerSpeed::readFile() const {
    if (!files_.canOpenForReading(file_))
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
    if (!remembered_ && !files_.canOpenForReading(file_)) {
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
