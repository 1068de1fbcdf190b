#pragma once

// The driver's message boxes, silenced once the driver has ended (AppState::closed). After the close routine
// nobody is left to read them, and a box opened by a flow that resumes after it would keep that flow, and
// the process, waiting for a click. Window thread, as every MessageSink.

#include "core/app/sinks.h"

#include <atomic>

namespace zeb {

class MessagesUntilEnded : public MessageSink {
public:
    // Both must outlive this object.
    MessagesUntilEnded(MessageSink& messages, const std::atomic<bool>& ended) : messages_(messages), ended_(ended) {}

    void showMessage(std::u16string_view text) override {
        if (!ended_)
            messages_.showMessage(text);
    }

private:
    MessageSink& messages_;
    const std::atomic<bool>& ended_;
};

} // namespace zeb
