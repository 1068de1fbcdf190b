// What a first start killed while it copied the installed files into the user's folder leaves behind
// ("config.ini.seed-NNNN"): the next seeding removes it, and nothing else of the user's, nor a copy that
// another start is writing at that moment.

#include "core/app/app_paths.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/user_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>

namespace zeb::platform {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

TEST(SeedLeftoversTest, SeedingRemovesOnlyTheCopiesAKilledStartLeft) {
    test::TempDir root;
    const fs::path source = root / "share";
    const fs::path folder = root / "ZEB_GMouse";
    fs::create_directories(source);
    fs::create_directories(folder);
    for (const std::string_view name : kSeededFileNames)
        writeBytes(source / name, "installed " + std::string(name));
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"config.ini.seed-1234567890", true}, {"Macro_EN.dat.seed-42", true}, {"Macro_CN.dat.seed-7", true},
        {"config.ini.seed-", false},          {"config.ini.seed-12a", false}, {"config.ini.seedling", false},
        {"config.ini.seed-12.bak", false},    {"notes.txt.seed-12", false},   {".config.ini.seed-12", false},
        {"config.ini.backup", false},
    };
    for (const Case& c : cases)
        writeBytes(folder / c.name, "[Init]\r\nCur");
    // A copy another start is writing right now holds its lock.
    writeBytes(folder / "config.ini.seed-99", "[Init]");
    UniqueFd live(::open((folder / "config.ini.seed-99").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

    const SeedReport report = seedUserFolder(folder, source, kSeededFileNames);
    ASSERT_TRUE(report.ok()) << report.describe();
    EXPECT_EQ(report.copied.size(), 3u);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(folder / "config.ini.seed-99"));
    EXPECT_EQ(readBytes(folder / "config.ini"), "installed config.ini");
    for (const Case& c : cases)
        EXPECT_EQ(isSeedLeftoverNameOf(c.name, "config.ini") || isSeedLeftoverNameOf(c.name, "Macro_EN.dat") ||
                      isSeedLeftoverNameOf(c.name, "Macro_CN.dat"),
                  c.removed)
            << c.name;
}

} // namespace
} // namespace zeb::platform
