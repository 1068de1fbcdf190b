#pragma once

// Raising a worker thread (the input-report reader, the executor) above the normal threads of the
// desktop, so that a button press is handed on without waiting behind other work.

namespace zeb::platform {

class ThreadPriority {
public:
    virtual ~ThreadPriority() = default;

    // Raises the calling thread as far as the system allows; keeps the normal priority, silently, where
    // it allows nothing. Returns whether anything was raised.
    virtual bool raiseCurrentThread() = 0;
};

} // namespace zeb::platform
