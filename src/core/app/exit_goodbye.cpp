#include "core/app/exit_goodbye.h"

#include <atomic>
#include <cstdlib>

namespace zeb {

namespace {

// The driver of the live ExitGoodbye; taken by the hook, so the close routine runs once.
std::atomic<Driver*> gDriver{nullptr};

void sayGoodbyeAtExit() {
    if (Driver* driver = gDriver.exchange(nullptr))
        driver->closeAsProcessEnds();
}

bool registerHook() {
    static const bool registered = std::atexit(&sayGoodbyeAtExit) == 0;
    return registered;
}

} // namespace

ExitGoodbye::ExitGoodbye(Driver& driver) {
    armed_ = registerHook();
    if (armed_)
        gDriver = &driver;
}

ExitGoodbye::~ExitGoodbye() {
    gDriver = nullptr;
}

} // namespace zeb
