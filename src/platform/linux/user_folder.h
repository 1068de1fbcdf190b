#pragma once

// Creating and filling a per-user data folder: the folder (and any missing parents) made private to the
// user (0700), then each named file copied from a source folder (0600) unless the folder already holds
// an entry of that name. Nothing present is ever overwritten, so it is safe at every start and keeps
// the user's edits. A copy appears whole or not at all: it is written to a temporary file, flushed to
// disk and then linked under its name, which fails rather than replaces when the name was taken meanwhile
// (e.g. by a second copy of the program starting at the same moment).
//
// Any thread; touches only the given folders.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zeb::platform {

struct SeedProblem {
    std::filesystem::path path; // the folder or file that could not be made or read
    std::error_code error;
};

struct SeedReport {
    bool createdFolder = false;
    std::vector<std::string> copied; // names copied this time
    std::vector<SeedProblem> problems;

    bool ok() const { return problems.empty(); }
    // One line per problem, e.g. "cannot create /x/y: Permission denied"; empty when ok.
    std::string describe() const;
};

// Seeds `folder`. First removes what a start killed while seeding left: this user's copies on their way to
// a name ("<name>.seed-<digits>") that no start of this moment is writing.
SeedReport seedUserFolder(const std::filesystem::path& folder, const std::filesystem::path& sourceFolder,
                          std::span<const std::string_view> names);

// Whether `entry` is the name of such a copy of the file `name`.
bool isSeedLeftoverNameOf(std::string_view entry, std::string_view name);

} // namespace zeb::platform
