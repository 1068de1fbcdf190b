#include "platform/linux/linux_thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zeb::platform {

bool LinuxThreadPriority::raiseCurrentThread() {
    // Timed waits of this thread (macro pauses) end within 1 us of their deadline instead of the default
    // 50 us slack; real-time threads have no slack anyway.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // SCHED_RESET_ON_FORK: a program this thread starts (a terminal, a calculator) begins at the normal
    // policy and nice 0, and so does everything that program starts in turn.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (param.sched_priority > 0 && ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
        return true;
    // The nice value of one thread: setpriority with the thread's own id. The reset-on-fork flag also
    // gives children of a niced thread nice 0.
    sched_param normal{};
    ::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal);
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    for (int nice = -10; nice < 0; ++nice)
        if (::setpriority(PRIO_PROCESS, tid, nice) == 0)
            return true;
    return false;
}

} // namespace zeb::platform
