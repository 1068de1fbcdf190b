#pragma once

// Sinks that do nothing, and a clock the input moves, for the macro fuzz targets.

#include "core/app/sinks.h"
#include "core/macros/macro_recorder.h"

namespace zeb::fuzz {

class QuietMessages : public MessageSink {
public:
    void showMessage(std::u16string_view) override {}
};
class QuietWindow : public WindowSink {
public:
    void invalidateMainWindow() override {}
};
class QuietCapture : public KeyCaptureSink {
public:
    void startKeyCapture() override {}
    void stopKeyCapture() override {}
};
class InputClock : public MillisecondClock {
public:
    std::int64_t nowMilliseconds() override { return now; }
    std::int64_t now = 0;
};

} // namespace zeb::fuzz
