#pragma once

// A HostShell that records which action was asked for and starts nothing. Each action's answer can be set,
// to stand for a desktop that lacks the program. Any thread.

#include "platform/api/host_shell.h"

#include <mutex>
#include <vector>

namespace zeb::platform {

enum class ShellAction { ComputerFolder, LockSession, Calculator, Terminal };

class RecordingHostShell : public HostShell {
public:
    bool openComputerFolder() override { return record(ShellAction::ComputerFolder); }
    bool lockSession() override { return record(ShellAction::LockSession); }
    bool startCalculator() override { return record(ShellAction::Calculator); }
    bool startTerminal() override { return record(ShellAction::Terminal); }

    void setAnswer(bool started) {
        std::scoped_lock lock(mutex_);
        answer_ = started;
    }
    std::vector<ShellAction> actions() const {
        std::scoped_lock lock(mutex_);
        return actions_;
    }

private:
    bool record(ShellAction action) {
        std::scoped_lock lock(mutex_);
        actions_.push_back(action);
        return answer_;
    }

    mutable std::mutex mutex_;
    std::vector<ShellAction> actions_;
    bool answer_ = true;
};

} // namespace zeb::platform
