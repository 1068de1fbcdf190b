#pragma once

// RememberedPointerSpeed: a desktop's pointer speed that outlives the driver (GNOME keeps it in dconf, KWin
// per device), made safe against a driver that never reaches its close routine (SIGKILL, a crash, a power
// cut). Before the first change of the speed the desktop's own value is written to a small file of our own
// in the user's state folder (kRememberedSpeedFileName, private_folders.h; replaced atomically as every INI
// file is); once restorePointerSpeed() has put the desktop's value back, the file goes. It is the user's own
// desktop state, not part of the configuration folder, which other users may share: a file there is read
// only when it is the user's (a regular file of the user's that no one else may write), so no one else can
// make the user's driver set the user's desktop to a speed of their choosing. A file that is still
// there when the next driver starts holds the value an earlier run could not put back: putBackLeftover()
// puts it back first. While such a file stays (the desktop's service did not answer), it is never
// overwritten, since the desktop's current value may still be an earlier driver's.
//
// The file names the desktop it was written on; a file of another desktop is left as it is until a driver
// runs on that desktop again, and nothing is remembered meanwhile.
//
// Everything else is the wrapped backend's. Safe to call from any thread (calls are serialised).

#include "platform/api/pointer_settings.h"
#include "platform/api/private_profile.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace zeb::platform {

inline constexpr const char* kRememberedSpeedFileName = "desktop-pointer-speed";
// Where older versions kept it: beside config.ini.
inline constexpr const char* kOldRememberedSpeedFileName = ".zeb-desktop-pointer-speed";

// Moves an older version's file from `configFolder` into `stateFolder` when it is the user's own and the
// state folder holds none yet; another user's file, or a link, is left where it is and never read. False
// when an own file could not be moved (it is then left where it is).
bool moveOldRememberedSpeed(const std::filesystem::path& configFolder, const std::filesystem::path& stateFolder);

class RememberedPointerSpeed : public PointerSettings {
public:
    // `desktop` names the backend's kind of desktop in the file ("GNOME", "KWin"); `stateFolder` is the
    // user's own (private_folders.h).
    RememberedPointerSpeed(std::unique_ptr<PointerSettings> desktopSpeed, std::string desktop,
                           const std::filesystem::path& stateFolder);

    // The start of a driver, before its first change: a value an earlier run left in the file goes back to
    // the desktop, and the file goes. False when a file of this desktop is there and could not be put back.
    bool putBackLeftover();

    std::optional<int> pointerSpeed() override { return inner_->pointerSpeed(); }
    bool setPointerSpeed(int speed) override;
    std::optional<int> wheelScrollLines() override { return inner_->wheelScrollLines(); }
    bool setWheelScrollLines(int lines) override { return inner_->setWheelScrollLines(lines); }
    void restorePointerSpeed(int speedAtExit) override;
    std::optional<std::string> speedRecord() override { return inner_->speedRecord(); }
    bool restoreSpeedRecord(std::string_view record) override { return inner_->restoreSpeedRecord(record); }

    const std::filesystem::path& file() const { return file_; }

private:
    struct Remembered {
        std::string desktop;
        std::string record;
    };
    enum class Leftover { None, OtherDesktop, PutBack, Refused };
    bool ownFileThere() const; // the file is there and may be used
    std::optional<Remembered> readFile() const;
    Leftover putBackFromFile(); // under mutex_

    std::unique_ptr<PointerSettings> inner_;
    std::string desktop_;
    std::filesystem::path file_;
    PrivateProfile files_;
    std::mutex mutex_;
    bool remembered_ = false; // the file holds the desktop's value of this run (or an earlier one's)
};

} // namespace zeb::platform
