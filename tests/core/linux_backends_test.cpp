// The Linux backends that need no device: thread priority, and the X11 pointer settings on the display
// in DISPLAY (scripts/test runs them under Xvfb; without a display the X11 cases are skipped).

#include "platform/linux/linux_thread_priority.h"
#include "platform/linux/x11_pointer_settings.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace zeb::platform {
namespace {

TEST(LinuxThreadPriorityTest, RaisesOnlyTheCallingThreadAndSaysSo) {
    bool raised = false;
    int policy = -1;
    int nice = 0;
    std::thread worker([&] {
        LinuxThreadPriority priority;
        raised = priority.raiseCurrentThread();
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    });
    worker.join();
    if (raised)
        EXPECT_TRUE((policy & ~SCHED_RESET_ON_FORK) == SCHED_FIFO || nice < 0);
    else
        EXPECT_TRUE(policy == SCHED_OTHER && nice >= 0);
    int mine = -1;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &mine, &param);
    EXPECT_EQ(mine, SCHED_OTHER) << "the test's own thread was not to be touched";
}

TEST(LinuxThreadPriorityTest, ChildrenOfARaisedThreadStartAtTheNormalPriority) {
    // What a program started by the executor would get: fork from the raised thread; the child reports
    // its policy and nice value through its exit status.
    bool raised = false;
    int childStatus = -1;
    std::thread worker([&] {
        LinuxThreadPriority priority;
        raised = priority.raiseCurrentThread();
        const pid_t child = ::fork();
        if (child == 0) {
            errno = 0;
            const int nice = ::getpriority(PRIO_PROCESS, 0);
            ::_exit(::sched_getscheduler(0) == SCHED_OTHER && nice == 0 && errno == 0 ? 0 : 1);
        }
        if (child > 0)
            ::waitpid(child, &childStatus, 0);
    });
    worker.join();
    if (!raised)
        GTEST_SKIP() << "this process may not raise a thread";
    ASSERT_TRUE(WIFEXITED(childStatus));
    EXPECT_EQ(WEXITSTATUS(childStatus), 0) << "the child inherited the raised priority";
}

TEST(X11PointerSettingsTest, SpeedRoundTripsAndWheelLinesAreUnsupported) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    X11PointerSettings pointer;
    const auto before = pointer.pointerSpeed();
    ASSERT_TRUE(before.has_value());
    for (int speed : {1, 4, 10, 18, 20}) {
        ASSERT_TRUE(pointer.setPointerSpeed(speed));
        EXPECT_EQ(pointer.pointerSpeed(), speed);
    }
    EXPECT_FALSE(pointer.wheelScrollLines().has_value());
    EXPECT_FALSE(pointer.setWheelScrollLines(3));
    pointer.setPointerSpeed(*before);
}

} // namespace
} // namespace zeb::platform
