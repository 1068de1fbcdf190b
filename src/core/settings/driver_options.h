#pragma once

// The driver's own choices that the Windows tool has no place for, in "zeb-gmouse.ini" beside config.ini
// (never in config.ini, which the Windows tool shares):
//
//   [Driver]
//   Notifications=0
//
// Notifications: 1 (or a missing file, section or key) shows a desktop notice of what the mouse did while
// the window is hidden; 0 shows none. Any other value reads as the default.
//
// Any thread; each call opens and closes the file (written through PrivateProfile: atomic, under the write
// lock every writer shares), so a change by zeb-gmouse-ctl counts at the running driver's next notice.

#include "core/app/save_failure.h"

#include <filesystem>
#include <string_view>

namespace zeb {

namespace platform {
class PrivateProfile;
}

inline constexpr std::string_view kDriverOptionsFileName = "zeb-gmouse.ini";

class DriverOptions {
public:
    // `folder`: the folder of config.ini.
    DriverOptions(platform::PrivateProfile& ini, const std::filesystem::path& folder);

    const std::filesystem::path& file() const { return file_; }

    bool notificationsOn() const;
    SaveResult setNotificationsOn(bool on);

private:
    platform::PrivateProfile& ini_;
    std::filesystem::path file_;
};

} // namespace zeb
