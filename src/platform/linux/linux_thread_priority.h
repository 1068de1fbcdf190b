#pragma once

// ThreadPriority on Linux: the lowest real-time priority (SCHED_FIFO 1) where the process may use it,
// which puts the thread ahead of every normal thread yet behind the kernel's own real-time threads;
// otherwise the lowest nice value the process's limits allow, down to -10; otherwise nothing.
// Meant for threads that block most of the time (the reader waits in a read). Programs started from a
// raised thread do not inherit its priority (reset on fork).

#include "platform/api/thread_priority.h"

namespace zeb::platform {

class LinuxThreadPriority : public ThreadPriority {
public:
    bool raiseCurrentThread() override;
};

} // namespace zeb::platform
