#include "core/device/reader_thread.h"

#include "core/device/input_report.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zeb {

void ReaderThread::start() {
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ReaderThread::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        // Stopped from this very thread only as the process ends from inside it (exit() on it runs the exit
        // hook's close routine): it cannot wait for itself, and it goes with the process.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void ReaderThread::run(std::stop_token stop) {
    priority_.raiseCurrentThread();
    std::vector<std::uint8_t> buffer;
    std::mutex waitMutex;
    std::condition_variable_any waitCv;
    std::chrono::milliseconds failureWait = kFailureWait;

    while (!stop.stop_requested()) {
        // One wake-up source for the wait: the thread's stop or a new discovery replacing the handle.
        const std::stop_token replaced = link_.readSideReplaced();
        const DeviceLink::Side side = link_.readSide();
        std::stop_source wake;
        const std::stop_callback onStop(stop, [&wake] { wake.request_stop(); });
        const std::stop_callback onReplaced(replaced, [&wake] { wake.request_stop(); });
        if (!side.handle) {
            // Nothing to read from until a discovery opens the mouse.
            std::unique_lock lock(waitMutex);
            waitCv.wait(lock, wake.get_token(), [] { return false; });
            continue;
        }
        // Room for bytes 0 and 1 even when the collection states a shorter report.
        buffer.resize(std::max<std::size_t>(side.caps.inputReportByteLength, 2));
        const platform::HidReadResult result = side.handle->waitInputReport(buffer, wake.get_token());
        if (result.status == platform::HidReadStatus::Report) {
            failureWait = kFailureWait;
            handleInputReport(state_, window_, std::span<const std::uint8_t>(buffer.data(), result.size));
            continue;
        }
        if (result.status != platform::HidReadStatus::Error)
            continue;
        std::unique_lock lock(waitMutex);
        waitCv.wait_for(lock, wake.get_token(), failureWait, [] { return false; });
        failureWait = std::min(failureWait * 2, kMaxFailureWait);
    }
}

} // namespace zeb
