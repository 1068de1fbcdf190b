/*
 * The message sink keeps every text under a mutex, so any thread may show messages while the test
 * reads a copy. The counting sinks use atomic counters. The key capture sink has plain ints and a
 * flag with no locking.
 */
#pragma once

// Test doubles of the window sinks that record what the core asked for.

#include "core/app/sinks.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace zeb::test {

class RecordingMessageSink : public MessageSink {
public:
    void showMessage(std::u16string_view text) override {
        std::scoped_lock lock(mutex_);
        messages_.emplace_back(text);
    }
    std::vector<std::u16string> messages() const {
        std::scoped_lock lock(mutex_);
        // A copy taken under the lock, so the caller can walk it while other threads go on
        // appending.
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> messages_;
};

class RecordingWindowSink : public WindowSink {
public:
    void invalidateMainWindow() override { ++invalidations; }
    std::atomic<int> invalidations{0};
};

class RecordingCloseSink : public CloseSink {
public:
    void closeDriver() override { ++closes; }
    std::atomic<int> closes{0};
};

class RecordingPromptBlinkSink : public PromptBlinkSink {
public:
    void startPromptBlink() override { ++starts; }
    std::atomic<int> starts{0};
};

class RecordingKeyCaptureSink : public KeyCaptureSink {
public:
    void startKeyCapture() override {
        ++starts;
        // `capturing` follows only the last call: start, start, stop leaves starts at 2, stops at
        // 1 and capturing false.
        capturing = true;
    }
    void stopKeyCapture() override {
        ++stops;
        capturing = false;
    }
    int starts = 0;
    int stops = 0;
    bool capturing = false;
};

} // namespace zeb::test
