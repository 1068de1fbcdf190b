#pragma once

// Power events of the machine: going to sleep and waking up. The mouse forgets its settings across a
// suspend, so the driver sends the whole profile again on every event.

#include <functional>

namespace zeb::platform {

class PowerWatcher {
public:
    using Listener = std::function<void(bool goingToSleep)>;
    virtual ~PowerWatcher() = default;

    // Starts reporting events to `listener` on the window thread; false when the system offers no power
    // events (the program then simply hears of none).
    virtual bool start(Listener listener) = 0;
    virtual void stop() = 0;
};

} // namespace zeb::platform
