#pragma once

// The driver's entry in the desktop's autostart folder ($XDG_CONFIG_HOME/autostart/org.zeb.GMouse.desktop,
// by default ~/.config/autostart), through which the session starts the driver hidden in the notification
// area at login. The file is the user's choice: nothing is installed into the system's autostart folder.
//
// The file this code writes is known by its text: the entry below with any program path in Exec=. A file
// with any other text (edited by hand, or by a desktop's startup settings, or a link put in its place) is
// the user's: it is never replaced or removed unless the caller says so after asking. Whether the driver
// starts with the desktop is read from the file each time it is asked, so a change made elsewhere (the
// desktop's own settings turning it off with Hidden=true or X-GNOME-Autostart-enabled=false) shows.
//
// A write replaces the file atomically (a new file created beside it, never through a link, synced, then
// renamed over it), so a login never finds half an entry. Any thread; calls touch only the file system.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::platform {

inline constexpr std::string_view kAutostartFileName = "org.zeb.GMouse.desktop";

// The folder of the session's autostart entries: $XDG_CONFIG_HOME/autostart when that is absolute, else
// $HOME/.config/autostart, else <password home>/.config/autostart; nothing without any. Empty strings are
// unset values, and relative ones count as unset (the XDG rules).
std::optional<std::filesystem::path> autostartFolder(const std::string& xdgConfigHome, const std::string& home,
                                                     const std::string& passwordHome);

// The text of the entry that starts `program` hidden. Nothing when the path cannot stand in a desktop
// entry (not UTF-8, a control character, not absolute).
std::optional<std::string> autostartEntryText(const std::filesystem::path& program);

// The Exec= value that starts `program` with --hidden: the path quoted as the desktop entry rules ask
// where it holds a reserved character, and escaped for a string value.
std::string autostartExecValue(const std::string& program);

enum class AutostartState {
    Off,        // no file
    On,         // the file this code writes
    EditedOn,   // a file of other text that the desktop starts
    EditedOff,  // a file of other text that the desktop skips (Hidden=true, X-GNOME-Autostart-enabled=false)
    Unreadable, // something there that cannot be read as a file (a folder, a link, no permission)
};

// Whether the session starts the entry: the check mark of the menus.
inline bool startsWithDesktop(AutostartState state) {
    return state == AutostartState::On || state == AutostartState::EditedOn;
}
// A file there that this code did not write.
inline bool userOwnsEntry(AutostartState state) {
    return state == AutostartState::EditedOn || state == AutostartState::EditedOff ||
           state == AutostartState::Unreadable;
}

// What a file's text is, by the rules above.
AutostartState classifyAutostartText(const std::string& text);

struct AutostartResult {
    enum class Kind {
        Done,
        UserFile, // refused: the file there is the user's (the caller may ask and call again with force)
        Failed,   // the file system refused; `why` says what
    };
    Kind kind = Kind::Done;
    std::string why;
    bool ok() const { return kind == Kind::Done; }
};

class AutostartFile {
public:
    explicit AutostartFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path path() const { return folder_ / kAutostartFileName; }

    AutostartState state() const;
    // Writes the entry for `program` (making the folder where it is missing). A user's file is replaced only
    // with `replaceUserFile`.
    AutostartResult enable(const std::filesystem::path& program, bool replaceUserFile = false) const;
    // Removes the entry. A user's file is removed only with `removeUserFile`; no file is done already.
    AutostartResult disable(bool removeUserFile = false) const;

private:
    std::filesystem::path folder_;
};

} // namespace zeb::platform
