#include "core/app/exit_goodbye.h"

#include <dlfcn.h>
#include <stdlib.h> // on_exit (glibc): the hook needs the status that exit() was given

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zeb {

namespace {

using namespace std::chrono_literals;

// How long an exit on another thread waits for the driver's thread to halt before the close routine runs
// all the same. The driver's thread only runs short tasks between events; one that waits for the exiting
// thread itself would never get there.
constexpr std::chrono::milliseconds kDriverThreadPatience = 1s;

// The driver of the live ExitGoodbye; taken by whichever goodbye comes first, so the close routine runs once.
std::atomic<Driver*> gDriver{nullptr};
// The thread that made it: the driver's.
std::atomic<std::thread::id> gDriverThread{};

using ExitFunction = void (*)(int);
// The C library's exit(), which the one below stands in front of.
ExitFunction libraryExit() {
    static const auto found = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "exit"));
    return found;
}

bool onDriverThread() {
    return std::this_thread::get_id() == gDriverThread.load();
}

// An exit() on another thread than the driver's while the driver's thread runs on: the close routine runs
// with that thread halted, and then the process ends here, with exit()'s status. Going on with exit() would
// run the other exit handlers and destroy the program's statics (the toolkit's among them) under threads
// that still use them.
[[noreturn]] void sayGoodbyeAndEnd(Driver& driver, int status) {
    driver.closeAsProcessEndsOffItsThread(kDriverThreadPatience);
    std::fflush(nullptr);
    std::_Exit(status);
}

// The exit handler: on the driver's thread (the toolkit's exit() as its display goes), the close routine,
// and exit() goes on. On another thread it comes here only when exit() was reached past the one below.
void sayGoodbyeAtExit(int status, void*) {
    Driver* driver = gDriver.exchange(nullptr);
    if (!driver)
        return;
    if (!onDriverThread())
        sayGoodbyeAndEnd(*driver, status);
    driver->closeAsProcessEnds();
}

bool registerHook() {
    static const bool registered = libraryExit() && ::on_exit(&sayGoodbyeAtExit, nullptr) == 0;
    return registered;
}

} // namespace

ExitGoodbye::ExitGoodbye(Driver& driver) {
    armed_ = registerHook();
    if (armed_) {
        gDriverThread = std::this_thread::get_id();
        gDriver = &driver;
    }
}

ExitGoodbye::~ExitGoodbye() {
    gDriver = nullptr;
}

} // namespace zeb

// The process's exit(), in front of the C library's (a program that links ExitGoodbye defines it, so the
// toolkit's and every library's calls come here). Exit handlers run in the reverse order of their
// registration, so the handlers and static destructors registered after the ExitGoodbye (every static first
// used later, the toolkit's lazily made ones among them) would run before the goodbye, on the exiting thread,
// while the driver's thread still uses them. On another thread than the driver's the goodbye therefore comes
// first, here, and the process ends with it; on the driver's thread, and with no driver to say goodbye for,
// exit() is the C library's, unchanged.
extern "C" void exit(int status) {
    if (!zeb::onDriverThread())
        if (zeb::Driver* driver = zeb::gDriver.exchange(nullptr))
            zeb::sayGoodbyeAndEnd(*driver, status);
    zeb::libraryExit()(status);
    __builtin_unreachable();
}
