#pragma once

// The names of the files a write of an INI file makes beside it, all starting with "." and the file's name
// and carrying "zeb-", so that no name a user picks by chance (".config.ini.backup") is ever taken for one:
//
//   ".<name>.zeb-lock"            the write lock (file_write_lock.h), present while a write runs
//   ".<name>.zeb-tmp-XXXXXX"      the new content before its rename, or a copy on its way to being whole
//   ".<name>.zeb-recover-<inode>" the old bytes kept during an in-place rewrite (in_place_rewrite.h)
//
// isTemporaryFileNameOf and recoveryFileNameOf are declared with the private-profile services.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zeb::platform {

std::filesystem::path lockFileFor(const std::filesystem::path& target);

// The mkostemp template of a temporary file beside `target`.
std::string temporaryFileTemplateFor(const std::filesystem::path& target);

std::filesystem::path recoveryFileFor(const std::filesystem::path& target, std::uint64_t inode);

// The inode a recovery copy named `name` was made for, when `name` is the name of a recovery copy of
// the file named `target`.
std::optional<std::uint64_t> recoveryInodeOf(std::string_view name, std::string_view target);

} // namespace zeb::platform
