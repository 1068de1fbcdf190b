#pragma once

// An executor on the virtual mouse: the device fixture's settings store, link and full settings write,
// a macro table, the recording input synthesiser and host shell. Tests assign a function to window
// button 6 (device button 6, press code 0xF6) and press it through handlePress, or run the thread.

#include "core/actions/executor_thread.h"
#include "platform/fake/recording_host_shell.h"
#include "platform/fake/recording_input_synthesizer.h"
#include "support/device_fixture.h"
#include "support/macro_fixture.h"

#include <string>

namespace zeb::test {

class NoPriority : public platform::ThreadPriority {
public:
    bool raiseCurrentThread() override { return false; }
};

using platform::KeyStroke;
using platform::MouseButton;
using platform::SynthesizedEvent;

inline SynthesizedEvent keyDown(std::uint8_t vk, std::uint16_t scan = 0, bool extended = false) {
    return SynthesizedEvent::keyEvent({vk, scan, extended}, true);
}
inline SynthesizedEvent keyUp(std::uint8_t vk, std::uint16_t scan = 0, bool extended = false) {
    return SynthesizedEvent::keyEvent({vk, scan, extended}, false);
}
inline SynthesizedEvent buttonDown(MouseButton b) {
    return SynthesizedEvent::buttonEvent(b, true);
}
inline SynthesizedEvent buttonUp(MouseButton b) {
    return SynthesizedEvent::buttonEvent(b, false);
}

inline std::string describe(const SynthesizedEvent& e) {
    if (e.kind == SynthesizedEvent::Kind::Button)
        return "button " + std::to_string(static_cast<int>(e.button)) + (e.down ? " down" : " up");
    return "key " + std::to_string(e.stroke.virtualKey) + "/" + std::to_string(e.stroke.scanCode) +
           (e.stroke.extended ? "e" : "") + (e.down ? " down" : " up");
}

inline std::string describe(const std::vector<SynthesizedEvent>& events) {
    std::string s;
    for (const SynthesizedEvent& e : events)
        s += describe(e) + "; ";
    return s;
}

inline bool sameEvents(const std::vector<SynthesizedEvent>& a, const std::vector<SynthesizedEvent>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].sameAs(b[i]))
            return false;
    return true;
}

#define EXPECT_EVENTS(actual, expected)                                                                                \
    EXPECT_TRUE(::zeb::test::sameEvents(actual, expected))                                                             \
        << "got      " << ::zeb::test::describe(actual) << "\nexpected " << ::zeb::test::describe(expected)

class ExecutorFixture : public DeviceFixture {
protected:
    void SetUp() override { discover(); }

    // The profile of the factory with button 6 set to `code` and the given change, sent to the mouse with
    // a full write (which computes the DPI steps); the reports and paints of that write are forgotten.
    template <typename Change> void assign(ButtonFunctionCode code, Change change) {
        setProfile([&](ProfileSettings& p) {
            p.buttonFunction[6] = code;
            change(p);
        });
        writer.WriteAllSettings();
        mouse.clearFeatureReports();
        window.invalidations = 0;
    }
    void assign(ButtonFunctionCode code) {
        assign(code, [](ProfileSettings&) {});
    }
    void press() { executor.handlePress(0xF6); }

    void setMacros(std::initializer_list<MacroRecord> records) {
        int i = 0;
        for (const MacroRecord& r : records)
            macros.slots[static_cast<std::size_t>(i++)] = r;
        macros.macroCount = static_cast<std::int16_t>(i);
    }

    std::string saved(std::int32_t profile, const std::u16string& key) {
        const std::u16string v =
            ini.getString(u"Config" + std::u16string(1, char16_t(u'0' + profile)), key, u"", 32, state.configPath);
        return std::string(v.begin(), v.end());
    }

    MacroSet macros;
    platform::RecordingInputSynthesizer input;
    platform::RecordingHostShell shell;
    NoPriority priority;
    ExecutorThread executor{state, macros, link, config, writer, window, input, shell, priority};
};

} // namespace zeb::test
