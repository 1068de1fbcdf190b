/*
 * Builds, recognizes, writes and removes the driver's autostart desktop entry. The entry text is
 * kEntryHead, an Exec= line from autostartExecValue, then kEntryTail; classifyAutostartText calls
 * a file this code's own only when it has exactly that shape, and otherwise reads its [Desktop
 * Entry] group for the keys that turn it off. AutostartFile::state inspects the file without
 * following links and hands its text to the classifier. enable and disable call state first and
 * refuse a file the user owns unless forced. A write goes to a fresh temporary file that is synced
 * and renamed over the entry, and then the folder is synced.
 */
#include "platform/linux/autostart_file.h"

#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

namespace zeb::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExecKey = "Exec=";
// Appended after the program in every Exec= value, and required at the end of the Exec= line for a
// file to classify as On.
constexpr std::string_view kHiddenOption = " --hidden";
// An autostart entry is a few hundred bytes; anything much larger is no entry of ours.
constexpr std::size_t kLongestEntry = 64 * 1024;

// The entry, Exec= line apart; the names and comments are the menu entry's, for the desktops' startup
// settings that list it.
constexpr std::string_view kEntryHead = "[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=KT7 Gaming Mouse\n"
                                        "Name[zh_CN]=KT7宏编程电竞鼠标\n"
                                        "Comment=Keep the KT7 gaming mouse driver running in the notification area\n"
                                        "Comment[zh_CN]=在通知区域中保持KT7电竞鼠标驱动运行\n";
// classifyAutostartText compares a file's head and tail with these byte for byte, so a file
// written with any other head or tail text classifies as the user's.
constexpr std::string_view kEntryTail = "Icon=zeb-gmouse\n"
                                        "Terminal=false\n"
                                        "StartupWMClass=ZEB_GMouse\n"
                                        "X-GNOME-Autostart-enabled=true\n";

// Empty and relative strings count as unset in autostartFolder and make autostartEntryText refuse
// the path.
bool absolutePath(const std::string& value) {
    return !value.empty() && value.front() == '/';
}

// Well-formed UTF-8 without control characters: what a desktop entry's value may hold.
bool fitsDesktopEntry(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Tested on lead bytes only; continuation bytes are all 0x80 or above.
        if (c < 0x20 || c == 0x7F)
            return false;
        int follow = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            code = c & 0x07;
        } else {
            // A byte from 0x80 to 0xBF here is a stray continuation byte, and 0xF8 or above starts
            // no sequence.
            return false;
        }
        // All follow bytes must lie inside the text, so a two-byte lead as the last byte fails.
        if (i + static_cast<std::size_t>(follow) >= text.size())
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto f = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((f & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (f & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Each decoded value must need its length: C0 80 decodes to 0, below 0x80, and is refused;
        // ED A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000, and both are refused.
        if (code < kLeast[follow] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // getline splits on '\n' only, so a CRLF file keeps its '\r', which the classifier strips.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string errnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Returns 0 or the errno; syncing the folder makes the rename or unlink that changed it durable.
int syncFolder(const fs::path& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return errno;
    return ::fsync(dir.get()) == 0 ? 0 : errno;
}

} // namespace

// The first absolute value wins: with XDG_CONFIG_HOME empty and HOME set to /home/u, the result is
// /home/u/.config/autostart.
std::optional<fs::path> autostartFolder(const std::string& xdgConfigHome, const std::string& home,
                                        const std::string& passwordHome) {
    if (absolutePath(xdgConfigHome))
        return fs::path(xdgConfigHome) / "autostart";
    if (absolutePath(home))
        return fs::path(home) / ".config" / "autostart";
    if (absolutePath(passwordHome))
        return fs::path(passwordHome) / ".config" / "autostart";
    return std::nullopt;
}

std::string autostartExecValue(const std::string& program) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // Quotes only when a reserved character appears: /opt/x stays bare, and /opt/my app/x becomes
    // "/opt/my app/x".
    const bool quote = program.find_first_of(kReserved) != std::string::npos;
    std::string exec;
    if (quote)
        exec += '"';
    for (const char c : program) {
        if (c == '%') {
            exec += "%%"; // a lone % starts a field code
            continue;
        }
        // Inside quotes these four get a backslash, so /a$b becomes "/a\$b" before the second pass
        // below.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            exec += '\\';
        exec += c;
    }
    if (quote)
        exec += '"';
    // The value is a string of the entry too, whose own escape is the backslash.
    std::string escaped;
    // Doubles every backslash, including those added above: "/a\$b" ends as "/a\\$b" followed by "
    // --hidden".
    for (const char c : exec) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped + std::string(kHiddenOption);
}

std::optional<std::string> autostartEntryText(const fs::path& program) {
    const std::string path = program.string();
    // A relative path, or one with control characters or broken UTF-8, yields nothing, so enable
    // fails before it touches the folder.
    if (!absolutePath(path) || !fitsDesktopEntry(path))
        return std::nullopt;
    return std::string(kEntryHead) + std::string(kExecKey) + autostartExecValue(path) + "\n" + std::string(kEntryTail);
}

AutostartState classifyAutostartText(const std::string& text) {
    // Ours: exactly the entry above, whatever program its Exec= names.
    const std::string head(kEntryHead);
    const std::string tail(kEntryTail);
    const std::string key(kExecKey);
    // The size check leaves a nonempty middle between head and tail, which must be exactly one
    // line.
    if (text.size() > head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
        const std::string exec = text.substr(head.size(), text.size() - head.size() - tail.size());
        const std::string suffix = std::string(kHiddenOption) + "\n";
        // The middle must be Exec=, at least one character, " --hidden" and a newline, with no
        // other newline, and the value must start with / or a quote as autostartExecValue writes
        // it; the length test also keeps exec[key.size()] in range.
        if (exec.compare(0, key.size(), key) == 0 && exec.size() > key.size() + suffix.size() &&
            exec.compare(exec.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            exec.find('\n') == exec.size() - 1 && (exec[key.size()] == '/' || exec[key.size()] == '"'))
            return AutostartState::On;
    }
    // Another text: the desktop skips it when its [Desktop Entry] group says so.
    bool inEntry = false;
    for (std::string line : lines(text)) {
        // Trailing spaces, tabs and a CR are dropped, so "Hidden=true \r" still matches.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Keys count only inside the [Desktop Entry] group; any other group header ends it.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Spaces around = are allowed, so "Hidden = true" gives name Hidden and value true; values
        // compare exactly, so Hidden=True does not match.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        if ((name == "Hidden" && value == "true") || (name == "X-GNOME-Autostart-enabled" && value == "false"))
            return AutostartState::EditedOff;
    }
    // A text with neither key, an empty file included, is one the desktop starts.
    return AutostartState::EditedOn;
}

AutostartState AutostartFile::state() const {
    const fs::path file = path();
    struct stat info {};
    // lstat looks at the name itself, so a link is seen as a link; a missing file, or a path
    // through something that is not a folder, is Off.
    if (::lstat(file.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? AutostartState::Off : AutostartState::Unreadable;
    if (!S_ISREG(info.st_mode))
        return AutostartState::Unreadable; // a link, a folder: never one this code made
    // O_NOFOLLOW repeats the no-link rule in case the name changed after lstat; ENOENT here means
    // the file went away in between.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? AutostartState::Off : AutostartState::Unreadable;
    std::string text;
    if (readAll(fd.get(), text, kLongestEntry) != 0)
        return AutostartState::Unreadable;
    return classifyAutostartText(text);
}

AutostartResult AutostartFile::enable(const fs::path& program, bool replaceUserFile) const {
    const std::optional<std::string> text = autostartEntryText(program);
    if (!text)
        return {AutostartResult::Kind::Failed,
                "the program's path cannot be written into a desktop entry: " + program.string()};
    // Unreadable counts as the user's too, so a folder or link in the entry's place is replaced
    // only when forced.
    const AutostartState now = state();
    if (userOwnsEntry(now) && !replaceUserFile)
        return {AutostartResult::Kind::UserFile, path().string() + " was changed outside the driver"};

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        return {AutostartResult::Kind::Failed, "cannot make " + folder_.string() + ": " + ec.message()};
    // A new file of a name no one else uses, never opened through a link; then renamed over the entry, which
    // replaces a link put there rather than writing where it points.
    std::random_device random;
    const fs::path temporary = folder_ / ("." + std::string(kAutostartFileName) + "." + std::to_string(random()));
    // O_EXCL refuses a name that already exists and O_NOFOLLOW refuses a link, so the text only
    // lands in a newly created file; a clash of random names fails the call.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return {AutostartResult::Kind::Failed, errnoText("cannot write " + temporary.string(), errno)};
    int error = writeAll(fd.get(), *text);
    // Each step runs only when every step before it succeeded, and the first errno is kept for the
    // message.
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    // close can report an error too, and it is checked before the rename puts the file in place.
    if (error == 0 && !fd.close())
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path().c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return {AutostartResult::Kind::Failed, errnoText("cannot write " + path().string(), error)};
    }
    // A failed folder sync is reported even though the rename has already put the new entry in
    // place.
    if (const int synced = syncFolder(folder_); synced != 0)
        return {AutostartResult::Kind::Failed, errnoText("cannot save " + folder_.string(), synced)};
    return {};
}

AutostartResult AutostartFile::disable(bool removeUserFile) const {
    const AutostartState now = state();
    // No file counts as success, and the folder is left alone.
    if (now == AutostartState::Off)
        return {};
    if (userOwnsEntry(now) && !removeUserFile)
        return {AutostartResult::Kind::UserFile, path().string() + " was changed outside the driver"};
    // unlink removes a link itself, never what it points to.
    if (::unlink(path().c_str()) != 0 && errno != ENOENT)
        return {AutostartResult::Kind::Failed, errnoText("cannot remove " + path().string(), errno)};
    // An unlink that found no file (ENOENT), because it was removed after state() looked, still
    // succeeds; the folder is then synced so the removal lasts.
    if (const int synced = syncFolder(folder_); synced != 0)
        return {AutostartResult::Kind::Failed, errnoText("cannot save " + folder_.string(), synced)};
    return {};
}

} // namespace zeb::platform
