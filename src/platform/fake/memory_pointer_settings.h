#pragma once

// PointerSettings kept in memory: the demo mode uses it so as to leave the desktop alone, and tests use
// it to see what the driver set. Each setting can be made unreadable, as a desktop without it would be.

#include "platform/api/pointer_settings.h"

#include <mutex>
#include <vector>

namespace zeb::platform {

class MemoryPointerSettings : public PointerSettings {
public:
    MemoryPointerSettings(int speed = 10, int lines = 3) : speed_(speed), lines_(lines) {}

    std::optional<int> pointerSpeed() override {
        std::scoped_lock lock(mutex_);
        return speedReadable_ ? std::optional<int>(speed_) : std::nullopt;
    }
    bool setPointerSpeed(int speed) override {
        std::scoped_lock lock(mutex_);
        speed_ = speed;
        speedWrites_.push_back(speed);
        return true;
    }
    std::optional<int> wheelScrollLines() override {
        std::scoped_lock lock(mutex_);
        return linesReadable_ ? std::optional<int>(lines_) : std::nullopt;
    }
    bool setWheelScrollLines(int lines) override {
        std::scoped_lock lock(mutex_);
        lines_ = lines;
        linesWrites_.push_back(lines);
        return true;
    }

    void setReadable(bool speed, bool lines) {
        std::scoped_lock lock(mutex_);
        speedReadable_ = speed;
        linesReadable_ = lines;
    }
    std::vector<int> speedWrites() const {
        std::scoped_lock lock(mutex_);
        return speedWrites_;
    }
    std::vector<int> linesWrites() const {
        std::scoped_lock lock(mutex_);
        return linesWrites_;
    }

private:
    mutable std::mutex mutex_;
    int speed_;
    int lines_;
    bool speedReadable_ = true;
    bool linesReadable_ = true;
    std::vector<int> speedWrites_;
    std::vector<int> linesWrites_;
};

} // namespace zeb::platform
