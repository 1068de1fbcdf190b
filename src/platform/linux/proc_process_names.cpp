#include "platform/linux/proc_process_names.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace zeb::platform {

namespace {

// A command line longer than this is cut: the .exe of a Wine process comes first or second.
constexpr std::size_t kMaxCmdlineBytes = 64 * 1024;

bool endsWithExe(std::string_view arg) {
    if (arg.size() < 5)
        return false;
    std::string tail(arg.substr(arg.size() - 4));
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".exe";
}

// The last part of a Windows or a Unix path.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> readCmdline(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    bytes.resize(kMaxCmdlineBytes);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        argv.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return argv;
}

} // namespace

std::string windowsExecutableOf(std::string_view executable, const std::vector<std::string>& argv) {
    if (argv.empty())
        return {};
    if (endsWithExe(argv[0]) && fileNameOf(argv[0]).size() > 4)
        return std::string(fileNameOf(argv[0]));
    // Wine's starters and loaders: wine, wine64, wine-preloader, wine64-preloader, wine-staging...
    if (executable.rfind("wine", 0) != 0)
        return {};
    for (std::size_t i = 1; i < argv.size(); ++i)
        if (endsWithExe(argv[i]) && fileNameOf(argv[i]).size() > 4)
            return std::string(fileNameOf(argv[i]));
    return {};
}

ProcProcessNameReader::ProcProcessNameReader(std::filesystem::path root, std::int64_t ownPid)
    : root_(std::move(root)), ownPid_(ownPid >= 0 ? ownPid : static_cast<std::int64_t>(::getpid())) {}

ProcessNames ProcProcessNameReader::namesOf(std::int64_t pid) const {
    ProcessNames names;
    if (pid <= 0)
        return names;
    const std::filesystem::path dir = root_ / std::to_string(pid);
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(dir / "exe", ec).string();
    // An executable replaced or removed since the start still names the program the user started.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
        target.resize(target.size() - kDeleted.size());
    if (!ec)
        names.executable = std::string(fileNameOf(target));
    names.windowsExecutable = windowsExecutableOf(names.executable, readCmdline(dir / "cmdline"));
    return names;
}

} // namespace zeb::platform
