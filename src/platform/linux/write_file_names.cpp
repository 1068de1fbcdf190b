/*
 * Builds and recognizes the hidden names that INI writes place beside a target file: the lock, the
 * mkostemp template for new content, and the recovery copy keyed by inode. Builders put each name
 * in the target's own folder, or "." when the target has no parent. Recognizers take bare entry
 * names and accept only the exact mark and suffix shape, so a user's lookalike file is not taken
 * for one.
 */
#include "platform/linux/write_file_names.h"

#include "platform/api/private_profile.h"

#include <algorithm>
#include <charconv>

namespace zeb::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockSuffix = ".zeb-lock";
constexpr std::string_view kTemporaryMark = ".zeb-tmp-";
constexpr std::string_view kRecoveryMark = ".zeb-recover-";

// Letters and digits mkostemp puts in place of "XXXXXX".
constexpr std::size_t kTemporarySuffixChars = 6;

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// What follows ".<target><mark>" in `name`, when it starts so.
std::optional<std::string_view> after(std::string_view name, std::string_view target, std::string_view mark) {
    // The name needs room for the dot, the target and the mark, and an empty target matches
    // nothing. Example: ".a.ini.zeb-tmp-Ab12Cd" with target "a.ini" yields "Ab12Cd".
    if (target.empty() || name.size() < 1 + target.size() + mark.size() || name.front() != '.' ||
        name.substr(1, target.size()) != target || name.substr(1 + target.size(), mark.size()) != mark)
        return std::nullopt;
    return name.substr(1 + target.size() + mark.size());
}

} // namespace

fs::path lockFileFor(const fs::path& target) {
    return folderOf(target) / ("." + target.filename().string() + std::string(kLockSuffix));
}

std::string temporaryFileTemplateFor(const fs::path& target) {
    return (folderOf(target) / ("." + target.filename().string() + std::string(kTemporaryMark) + "XXXXXX")).string();
}

fs::path recoveryFileFor(const fs::path& target, std::uint64_t inode) {
    return folderOf(target) / recoveryFileNameOf(target.filename().string(), inode);
}

std::string recoveryFileNameOf(std::string_view target, std::uint64_t inode) {
    return "." + std::string(target) + std::string(kRecoveryMark) + std::to_string(inode);
}

std::optional<std::uint64_t> recoveryInodeOf(std::string_view name, std::string_view target) {
    const auto digits = after(name, target, kRecoveryMark);
    // A leading zero is refused so that each inode has one name, the one recoveryFileNameOf
    // writes; from_chars below still rejects digit runs too large for 64 bits.
    if (!digits || digits->empty() || digits->front() == '0' ||
        !std::all_of(digits->begin(), digits->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t inode = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), inode);
    if (error != std::errc() || end != digits->data() + digits->size())
        return std::nullopt;
    return inode;
}

bool isTemporaryFileNameOf(std::string_view name, std::string_view target) {
    const auto suffix = after(name, target, kTemporaryMark);
    // The suffix must be exactly kTemporarySuffixChars ASCII letters or digits, so a longer or
    // punctuated suffix does not match.
    return suffix && suffix->size() == kTemporarySuffixChars && std::all_of(suffix->begin(), suffix->end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

} // namespace zeb::platform
