#pragma once

// Everything of the macros in one place, built once by the application (and by tests) from the services
// it needs. The members refer to each other, so the object is neither copied nor moved.

#include "core/macros/event_list.h"
#include "core/macros/macro_file.h"
#include "core/macros/macro_model.h"
#include "core/macros/macro_panel.h"
#include "core/macros/macro_recorder.h"
#include "core/macros/macro_view.h"

namespace zeb {

class KeyCaptureSink;
class MessageSink;
class WindowSink;
namespace platform {
class PrivateProfile;
}

struct MacroSubsystem {
    MacroSubsystem(AppState& state, platform::PrivateProfile& ini, MessageSink& messages, WindowSink& window,
                   KeyCaptureSink& capture, MillisecondClock& clock)
        : files(ini, messages, macros, &state.closed), eventList(state, macros, view, recorderState, messages, window),
          recorder(macros, view, eventList, recorderState, clock, capture),
          panel(state, macros, view, files, eventList, recorder, window, messages) {}
    MacroSubsystem(const MacroSubsystem&) = delete;
    MacroSubsystem& operator=(const MacroSubsystem&) = delete;

    MacroSet macros;
    MacroPanelView view;
    RecorderState recorderState;
    MacroFiles files;
    EventList eventList;
    MacroRecorder recorder;
    MacroPanel panel;
};

} // namespace zeb
