#pragma once

// What the mouse did while the window is hidden, told as desktop notices: a DPI level it stepped to ("DPI
// 1600 (level 2)"), a profile it got from the next-profile button or a script ("Profile 3"), from an
// application rule ("Profile 3 for Game.exe", "Profile 1 again"), and a full settings write that failed.
//
// A notice tells of a change: the profile and DPI level the mouse holds are remembered from the start, so
// the start-up write, a resume's write of the same profile and an Apply of what the mouse holds say
// nothing. Nothing is told while the window is on the screen (it shows the change itself; the user's own
// clicks happen there), after the driver has ended, or while the user has turned notices off (asked at
// each notice, so a change from zeb-gmouse-ctl counts at once).
//
// A DriverObserver: called on the driver's (window) thread.

#include "core/app/driver.h"
#include "gui/desktop/desktop_notifications.h"

#include <functional>

namespace zeb::gui {

class BackgroundNotices : public DriverObserver {
public:
    // `notify` shows a notice; `enabled` says whether notices are on. Registers with `driver` for its life;
    // made once the driver has started, whose state then is the remembered one.
    BackgroundNotices(Driver& driver, std::function<bool()> enabled, std::function<void(const DesktopNotice&)> notify);
    ~BackgroundNotices() override;
    BackgroundNotices(const BackgroundNotices&) = delete;
    BackgroundNotices& operator=(const BackgroundNotices&) = delete;

    void profileWritten(std::int32_t profile) override;
    void statusChanged(const DriverStatus& status) override;
    void profileFollowedApplication(std::int32_t profile, const std::string& application) override;

private:
    void tell(const QString& text, bool routine);

    Driver& driver_;
    std::function<bool()> enabled_;
    std::function<void(const DesktopNotice&)> notify_;
    std::int32_t profile_;  // the profile the mouse holds, as last heard
    std::int32_t dpiLevel_; // its DPI level
    bool writeFailed_;
};

} // namespace zeb::gui
