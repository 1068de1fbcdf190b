/*
 * Watches the driver and turns profile changes, DPI-level changes and write failures into desktop
 * notices while the window is hidden. The constructor records the current profile, DPI level and
 * write-failure flag, so only later changes count as news, and the object stays registered as an
 * observer until it is destroyed. Every notice goes through tell, which drops it when the app is
 * closed, the window is shown or notices are turned off.
 */
#include "gui/program/background_notices.h"

#include "core/ui/paint_steps.h"
#include "gui/program/background_texts.h"
#include "gui/qt_text.h"

namespace zeb::gui {

BackgroundNotices::BackgroundNotices(Driver& driver, std::function<bool()> enabled,
                                     std::function<void(const DesktopNotice&)> notify)
    : driver_(driver), enabled_(std::move(enabled)), notify_(std::move(notify)) {
    const DriverStatus now = driver_.status();
    profile_ = now.currentProfile;
    dpiLevel_ = now.dpiLevel;
    writeFailed_ = now.writeFailed;
    driver_.addObserver(*this);
}

BackgroundNotices::~BackgroundNotices() {
    driver_.removeObserver(*this);
}

void BackgroundNotices::profileWritten(std::int32_t profile) {
    // The DPI level comes with the profile: its own change is no news.
    dpiLevel_ = driver_.status().dpiLevel;
    // A write of the profile that is already current tells nothing.
    if (profile == profile_)
        return;
    profile_ = profile;
    tell(profileNoticeText(driver_.state().language, profile), true);
}

void BackgroundNotices::profileFollowedApplication(std::int32_t profile, const std::string& application) {
    // Heard before the write's profileWritten, which then finds the profile known.
    profile_ = profile;
    dpiLevel_ = driver_.status().dpiLevel;
    tell(toQString(followedProfileText(driver_.state().language, profile,
                                       QString::fromStdString(application).toStdU16String())),
         true);
}

void BackgroundNotices::statusChanged(const DriverStatus& status) {
    if (status.writeFailed != writeFailed_) {
        writeFailed_ = status.writeFailed;
        // Only the change into failure is told; a recovery just updates the flag without a notice.
        if (status.writeFailed)
            tell(writeFailedNoticeText(status.language), false);
    }
    // A DPI notice needs the profile unchanged. For example, with profile 2 at level 1, a status
    // of profile 2 at level 3 tells level 3, while profile 3 at level 3 tells no DPI change here.
    if (status.currentProfile == profile_ && status.dpiLevel != dpiLevel_) {
        dpiLevel_ = status.dpiLevel;
        tell(dpiNoticeText(status.language, dpiFigureOfStep(status.dpiStep), status.dpiLevel), true);
    }
}

void BackgroundNotices::tell(const QString& text, bool routine) {
    const AppState& state = driver_.state();
    if (state.closed || state.windowShown || !enabled_())
        return;
    notify_({noticeAppName(state.language), text, routine});
}

} // namespace zeb::gui
