// The mark a running driver keeps on its files' folder, as the shell tool sees it: a tool that finds it
// held refuses to write, several tools write side by side, and a driver starting while a tool writes
// waits for it. Locks of separate opens of one file exclude each other within a process too, so each
// object here stands for a process.

#include "platform/linux/driver_presence.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace zeb::platform {
namespace {

using namespace std::chrono_literals;

TEST(DriverPresenceTest, ToolsWriteOnlyWhileNoDriverHoldsTheFolder) {
    test::TempDir dir;
    {
        DriverPresence driver;
        ASSERT_TRUE(driver.claimForDriver(dir.path(), 0ms));
        DriverPresence tool;
        EXPECT_FALSE(tool.claimForTool(dir.path())) << "a tool did not see the running driver";
        EXPECT_FALSE(tool.held());
        std::error_code why;
        DriverPresence second;
        EXPECT_FALSE(second.claimForDriver(dir.path(), 0ms, &why)) << "two drivers held one folder";
        EXPECT_EQ(why, std::errc::device_or_resource_busy);
    }
    // The driver ended: tools write, several at once, and a driver that starts meanwhile does not get in.
    DriverPresence first, second;
    EXPECT_TRUE(first.claimForTool(dir.path()));
    EXPECT_TRUE(second.claimForTool(dir.path()));
    DriverPresence driver;
    EXPECT_FALSE(driver.claimForDriver(dir.path(), 50ms));
    first.release();
    second.release();
    EXPECT_TRUE(driver.claimForDriver(dir.path(), 0ms));
    struct stat st {};
    ASSERT_EQ(::stat(driverPresenceFileOf(dir.path()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "tools of other users sharing the folder must be able to see it";
}

TEST(DriverPresenceTest, AFolderThatCannotHoldTheMarkHasNoDriverOnIt) {
    test::TempDir dir;
    DriverPresence tool;
    EXPECT_TRUE(tool.claimForTool(dir / "missing-folder"));
    std::error_code why;
    DriverPresence driver;
    EXPECT_FALSE(driver.claimForDriver(dir / "missing-folder", 0ms, &why));
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace zeb::platform
