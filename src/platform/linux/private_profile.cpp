#include "platform/api/private_profile.h"

#include "platform/linux/ini_document.h"
#include "platform/linux/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

// Serialises the read-modify-write of every INI write in the process: the window thread and the executor
// thread both write config.ini.
std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

using Fd = UniqueFd;

enum class ReadResult { Ok, Missing, Failed };

// Reads a whole regular file. A missing file is Missing; a directory, device, FIFO, unreadable file or
// one larger than kMaxProfileFileBytes is Failed (never blocks on a FIFO: it is opened non-blocking and
// rejected).
ReadResult readFile(const fs::path& file, std::string& out) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileFileBytes)
        return ReadResult::Failed;
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::Failed;
        if (n == 0)
            return ReadResult::Ok;
        if (out.size() + static_cast<std::size_t>(n) > kMaxProfileFileBytes)
            return ReadResult::Failed; // grew while being read
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces `target` by a file holding `data`: a temporary file in the same folder, flushed to disk, then
// renamed over the target. The target keeps its permission bits.
bool replaceFile(const fs::path& target, std::string_view data, std::optional<mode_t> mode) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), data);
    if (ok) {
        if (!mode) { // a new file gets the usual 0666 minus the umask
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ok = ::fchmod(fd.get(), *mode & 07777) == 0 && ::fsync(fd.get()) == 0;
    }
    ok = (::close(fd.release()) == 0) && ok;
    if (!ok || ::rename(tmpl.c_str(), target.c_str()) != 0) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable: the settings are rewritten just before the machine sleeps.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return true;
}

template <typename Apply> bool modifyFile(const fs::path& file, Apply apply) {
    std::scoped_lock lock(writeMutex());
    // A symbolic link stays a link: the file it points to is the one rewritten.
    std::error_code ec;
    fs::path target = file;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        target = fs::weakly_canonical(file, ec);
        if (ec)
            return false;
    }
    std::string bytes;
    std::optional<mode_t> mode;
    switch (readFile(target, bytes)) {
    case ReadResult::Failed:
        return false;
    case ReadResult::Missing:
        bytes.clear();
        break;
    case ReadResult::Ok: {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0)
            mode = st.st_mode;
        break;
    }
    }
    IniDocument doc = IniDocument::parse(bytes);
    apply(doc);
    std::string updated = doc.serialize();
    if (mode && updated == bytes)
        return true;
    return replaceFile(target, updated, mode);
}

std::u16string cut(std::u16string_view text, std::size_t bufferChars) {
    if (bufferChars == 0)
        return {};
    return std::u16string(text.substr(0, bufferChars - 1));
}

} // namespace

std::u16string PrivateProfile::getString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view defaultValue, std::size_t bufferChars,
                                         const fs::path& file) const {
    const ReadRequest request{key, defaultValue, bufferChars};
    return std::move(getStrings(section, std::span(&request, 1), file).front());
}

std::vector<std::u16string> PrivateProfile::getStrings(std::u16string_view section,
                                                       std::span<const ReadRequest> requests,
                                                       const fs::path& file) const {
    std::optional<IniDocument> doc;
    std::string bytes;
    if (readFile(file, bytes) == ReadResult::Ok)
        doc = IniDocument::parse(bytes);
    std::vector<std::u16string> results;
    results.reserve(requests.size());
    for (const ReadRequest& r : requests) {
        if (auto value = doc ? doc->value(section, r.key) : std::nullopt) {
            results.push_back(cut(*value, r.bufferChars));
            continue;
        }
        std::u16string_view def = r.defaultValue;
        while (!def.empty() && isProfileBlank(def.back()))
            def.remove_suffix(1);
        results.push_back(cut(def, r.bufferChars));
    }
    return results;
}

bool PrivateProfile::writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                                 const fs::path& file) {
    return modifyFile(file, [&](IniDocument& doc) { doc.set(section, key, value); });
}

bool PrivateProfile::writeStrings(std::u16string_view section, std::span<const Entry> entries, const fs::path& file) {
    return modifyFile(file, [&](IniDocument& doc) {
        for (const Entry& e : entries)
            doc.set(section, e.key, e.value);
    });
}

bool PrivateProfile::canOpenForReading(const fs::path& file) const {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxProfileFileBytes;
}

} // namespace zeb::platform
