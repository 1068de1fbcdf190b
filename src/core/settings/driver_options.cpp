/*
 * Reads and writes the Notifications switch of the [Driver] section in the driver options file
 * beside config.ini, through the given PrivateProfile.
 */
#include "core/settings/driver_options.h"

#include "platform/api/private_profile.h"

namespace zeb {

namespace {

constexpr std::u16string_view kSection = u"Driver";
constexpr std::u16string_view kNotificationsKey = u"Notifications";

} // namespace

DriverOptions::DriverOptions(platform::PrivateProfile& ini, const std::filesystem::path& folder)
    : ini_(ini), file_(folder / kDriverOptionsFileName) {}

bool DriverOptions::notificationsOn() const {
    // A missing value reads as the default "1", and only exactly "0" turns notices off.
    return ini_.getString(kSection, kNotificationsKey, u"1", 8, file_) != u"0";
}

SaveResult DriverOptions::setNotificationsOn(bool on) {
    SaveResult result{file_, {}};
    // A write that fails without giving a reason gets io_error, so the result is never ok after a
    // failed write.
    if (!ini_.writeString(kSection, kNotificationsKey, on ? u"1" : u"0", file_, &result.error) && !result.error)
        result.error = std::make_error_code(std::errc::io_error);
    return result;
}

} // namespace zeb
