// The driver's real Linux backends against a mouse the kernel believes in: a uhid device with the mouse's
// report descriptor, answered by the virtual mouse's firmware (UhidMouse). Runs as init's child inside a
// virtual machine with Debian's kernel (tests/vm/run.sh); needs root there, and uhid, uinput, hid-generic
// and evdev loaded.

#include "core/actions/executor_thread.h"
#include "core/device/device_link.h"
#include "core/device/reader_thread.h"
#include "core/device/settings_writer.h"
#include "core/macros/macro_model.h"
#include "platform/api/private_profile.h"
#include "platform/api/virtual_keys.h"
#include "platform/fake/memory_pointer_settings.h"
#include "platform/fake/recording_host_shell.h"
#include "platform/linux/hidapi_bus.h"
#include "platform/linux/linux_thread_priority.h"
#include "platform/linux/session_keyboard_layout.h"
#include "platform/linux/udev_device_watcher.h"
#include "platform/linux/uinput_input_synthesizer.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "vm/evdev_reader.h"
#include "vm/uhid_mouse.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/input-event-codes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zeb {
namespace {

using namespace std::chrono_literals;
using platform::HidInterfaceInfo;
using test::KeyEvent;
using test::UhidMouse;
namespace vk = platform::vk;

using Report = std::vector<std::uint8_t>;

// A command report as the mouse receives it: ID 7, three given bytes, zero padding.
Report commandReport(std::uint8_t command, std::uint8_t p1, std::uint8_t p2) {
    return {7, command, p1, p2, 0, 0, 0, 0};
}

// Waits (sleeping) until `done` holds; the limit only guards against a hang.
template <typename Pred> bool eventually(Pred done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::vector<HidInterfaceInfo> mouseInterfaces(platform::HidBus& bus) {
    std::vector<HidInterfaceInfo> mine;
    for (const HidInterfaceInfo& info : bus.enumerate())
        if (info.vendorId == kMouseVendorId && info.productId == kMouseProductId)
            mine.push_back(info);
    return mine;
}

// Device changes as the watcher delivers them, on its thread, for the test's thread to wait for.
class EventQueue {
public:
    void push(const platform::DeviceEvent& e) {
        std::scoped_lock lock(mutex_);
        events_.push_back(e);
        cv_.notify_all();
    }
    // Whether `event` has come, waiting up to `timeout` for it.
    bool seen(const platform::DeviceEvent& event, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout,
                            [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
    }
    std::string describe() {
        std::scoped_lock lock(mutex_);
        std::string s;
        for (const platform::DeviceEvent& e : events_)
            s += (e.change == platform::DeviceChange::Arrival ? "+" : "-") + e.path + " ";
        return s;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<platform::DeviceEvent> events_;
};

class KernelPathTest : public ::testing::Test {
protected:
    KernelPathTest() {
        state.exeDir = dir.path();
        state.configPath = dir / "config.ini";
        state.currentProfile = 1;
    }

    // Plugs the mouse in and waits until hidapi lists its collections.
    void plug(UhidMouse::Layout layout) {
        std::string why;
        ASSERT_TRUE(mouse.plug(layout, &why)) << why;
        ASSERT_TRUE(eventually([&] { return mouseInterfaces(bus).size() == 3; })) << "no hidraw node appeared";
    }

    template <typename Change> void writeProfile(Change change) {
        setFactoryValues(state);
        change(state.settings);
        writer.WriteAllSettings();
    }

    test::TempDir dir;
    platform::PrivateProfile ini;
    AppState state;
    ConfigIni config{ini, state};
    platform::HidapiBus bus;
    DeviceLink link;
    platform::MemoryPointerSettings pointer{10, 3};
    test::RecordingWindowSink window;
    test::RecordingPromptBlinkSink promptBlink;
    SettingsWriter writer{state, config, link, pointer, window, promptBlink};
    UhidMouse mouse;
};

TEST_F(KernelPathTest, DiscoveryFindsBothCollectionsOnOneNodeAndOnTwo) {
    const platform::HidCaps input{kInputUsagePage, kVendorUsage, 8, 0, 0};
    const platform::HidCaps feature{kFeatureUsagePage, kVendorUsage, 0, 0, 8};
    const platform::HidCaps ordinary{0x0001, 0x0002, 5, 0, 0}; // report-ID byte 0 counted, as on Windows
    for (UhidMouse::Layout layout : {UhidMouse::Layout::SharedNode, UhidMouse::Layout::SeparateNodes}) {
        const bool shared = layout == UhidMouse::Layout::SharedNode;
        SCOPED_TRACE(shared ? "one node" : "two nodes");
        plug(layout);
        const std::vector<HidInterfaceInfo> found = mouseInterfaces(bus);
        ASSERT_EQ(found.size(), 3u);
        // hidapi leaves interface_number -1 and the manufacturer empty for these devices: only the path, the
        // ids and the report descriptor tell the collections apart.
        EXPECT_EQ(found[0].caps, ordinary);
        EXPECT_EQ(found[1].caps, input);
        EXPECT_EQ(found[2].caps, feature);
        EXPECT_NE(found[0].path, found[1].path);
        EXPECT_EQ(found[1].path == found[2].path, shared) << found[1].path << " " << found[2].path;
        EXPECT_EQ(found[2].collectionIndex, shared ? 1 : 0);

        DeviceLink fresh;
        ASSERT_TRUE(DiscoverMouse(bus, fresh));
        EXPECT_TRUE(fresh.readSide().handle);
        EXPECT_TRUE(fresh.writeSide().handle);
        EXPECT_EQ(fresh.readSide().caps, input);
        EXPECT_EQ(fresh.writeSide().caps, feature);
        EXPECT_FALSE(fresh.accessDenied());
        EXPECT_EQ(fresh.devicePath(), found[2].path);
        mouse.unplug();
        ASSERT_TRUE(eventually([&] { return mouseInterfaces(bus).empty(); }));
    }
}

TEST_F(KernelPathTest, FullSettingsWriteArrivesByteForByteInOrder) {
    // Button 2 plays a macro, button 4 (device 5) has a function without a device code, the wheel switch is
    // on, level 3 is active with step 2, the light steady, fire time 80 ms.
    const std::vector<Report> expected = {
        commandReport(0x10, 0x01, 0x01), commandReport(0x10, 0x02, 0x1F), commandReport(0x10, 0x03, 0x03),
        commandReport(0x10, 0x04, 0x04), commandReport(0x10, 0x06, 0x1F), commandReport(0x10, 0x09, 0x09),
        commandReport(0x11, 0x01, 0x00), commandReport(0x09, 0x02, 0xA2), commandReport(0x12, 0x0A, 0x00),
    };
    for (UhidMouse::Layout layout : {UhidMouse::Layout::SharedNode, UhidMouse::Layout::SeparateNodes}) {
        SCOPED_TRACE(layout == UhidMouse::Layout::SharedNode ? "one node" : "two nodes");
        plug(layout);
        ASSERT_TRUE(DiscoverMouse(bus, link));
        writeProfile([](ProfileSettings& p) {
            p.buttonFunction[2] = kFirstMacroCode;
            p.buttonFunction[4] = 7;
            p.wheelStatus = 1;
            p.dpiLevel = 2;
            p.dpiValue[3] = 2;
            p.ledMode = 2;
            p.fireTime = 80;
        });
        EXPECT_EQ(mouse.firmware().featureReports(), expected);
        EXPECT_EQ(mouse.refusedReports(), 0u);
        EXPECT_EQ(mouse.firmware().firmware().dpiLevel, 2);
        EXPECT_EQ(mouse.firmware().firmware().dpiStep[2], 2);
        EXPECT_EQ(mouse.firmware().firmware().lightMode, 2);
        mouse.unplug();
        ASSERT_TRUE(eventually([&] { return mouseInterfaces(bus).empty(); }));
    }
}

class KernelInputTest : public KernelPathTest {
protected:
    void SetUp() override {
        std::string why;
        uinput = platform::UinputInputSynthesizer::create("/dev/uinput", &why);
        ASSERT_TRUE(uinput) << why;
        ASSERT_TRUE(events.open(uinput->sysName(), 2s, &why)) << why;
        executor =
            std::make_unique<ExecutorThread>(state, macros, link, config, writer, window, *uinput, shell, priority);
    }
    void TearDown() override {
        reader.stop(); // first, so that no press reaches the executor as it ends
        if (executor)
            executor->stop();
    }

    // A click of device button `id`: press and release reports from the firmware, through the kernel.
    void click(std::uint8_t id) {
        mouse.firmware().press(id);
        mouse.firmware().release(id);
    }

    std::unique_ptr<platform::UinputInputSynthesizer> uinput;
    test::EvdevReader events;
    MacroSet macros;
    platform::RecordingHostShell shell;
    platform::LinuxThreadPriority priority;
    ReaderThread reader{state, link, window, priority};
    std::unique_ptr<ExecutorThread> executor; // made once the uinput device is there
};

std::vector<KeyEvent> keys(std::initializer_list<std::pair<std::uint16_t, int>> list) {
    std::vector<KeyEvent> out;
    for (const auto& [code, value] : list)
        out.push_back({code, value, {}});
    return out;
}

// The macro of the input test: each event with its pause and the evdev code it must come out as.
struct MacroStep {
    std::uint8_t key;
    MacroEventKind kind;
    std::uint16_t pause; // ms
    std::uint16_t code;
};
constexpr MacroStep kMacro[] = {
    {'A', Down, 40, KEY_A},
    {'A', Up, 60, KEY_A},
    {vk::RShift, Down, 10, KEY_RIGHTSHIFT},
    {'7', Down, 10, KEY_7},
    {'7', Up, 10, KEY_7},
    {vk::RShift, Up, 30, KEY_RIGHTSHIFT},
    {vk::RControl, Down, 10, KEY_RIGHTCTRL},
    {vk::RControl, Up, 80, KEY_RIGHTCTRL},
    {kLeftButtonKey, Down, 10, BTN_LEFT},
    {kLeftButtonKey, Up, 10, BTN_LEFT},
    {kRightButtonKey, Down, 10, BTN_RIGHT},
    {kRightButtonKey, Up, 10, BTN_RIGHT},
    {kMiddleButtonKey, Down, 10, BTN_MIDDLE},
    {kMiddleButtonKey, Up, 0, BTN_MIDDLE},
};

TEST_F(KernelInputTest, HandshakeArmsTheReaderAndButtonsComeOutOfUinput) {
    plug(UhidMouse::Layout::SharedNode);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    {
        std::scoped_lock lock(macros.mutex);
        MacroRecord& macro = macros.slots[0];
        setMacroName(macro, u"m");
        for (std::size_t k = 0; k < std::size(kMacro); ++k)
            macro.setEvent(static_cast<int>(k), {kMacro[k].key, kMacro[k].kind, kMacro[k].pause});
        macro.eventCount = static_cast<std::uint8_t>(std::size(kMacro));
        macros.macroCount = 1;
    }
    // Window button 6 (device 6) copies, button 5 (device 4) closes the window, button 4 (device 5) plays
    // the macro.
    writeProfile([](ProfileSettings& p) {
        p.buttonFunction[6] = host_function::Copy;
        p.buttonFunction[5] = host_function::CloseWindow;
        p.buttonFunction[4] = kFirstMacroCode;
    });
    ASSERT_FALSE(state.armed);
    reader.start();
    executor->start();

    click(6); // the firmware answers the first press after the assignment with its confirmation
    ASSERT_TRUE(eventually([&] { return state.armed.load(); })) << "the confirmation did not arm the reader";
    EXPECT_FALSE(state.promptBlinkOn);
    EXPECT_TRUE(events.take(1, 100ms).empty()) << "the confirmation itself was acted on";

    // steady_clock is the monotonic clock the kernel stamps events with.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    const std::chrono::microseconds pressed = now();
    click(6);
    const std::vector<KeyEvent> copy = events.take(4, 3s);
    if (!copy.empty())
        std::printf("press report to first key event: %.2f ms\n",
                    static_cast<double>((copy[0].at - pressed).count()) / 1000.0);
    EXPECT_EQ(copy, keys({{KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0}})) << test::describe(copy);
    if (copy.size() == 4) {
        EXPECT_GE(copy[2].at - copy[1].at, 20ms) << "C was released before its 20 ms";
    }

    click(4);
    const std::vector<KeyEvent> close = events.take(4, 3s);
    EXPECT_EQ(close, keys({{KEY_LEFTALT, 1}, {KEY_F4, 1}, {KEY_F4, 0}, {KEY_LEFTALT, 0}})) << test::describe(close);

    const std::chrono::microseconds macroPressed = now();
    click(5);
    std::vector<KeyEvent> expected;
    for (const MacroStep& step : kMacro)
        expected.push_back({step.code, step.kind == Down ? 1 : 0, {}});
    const std::vector<KeyEvent> played = events.take(expected.size(), 3s);
    ASSERT_EQ(played, expected) << test::describe(played);
    // Every event has its deadline at the sum of the pauses before it, counted from the macro's start, which
    // is after the press: no event may leave before the press plus that sum. (Later is allowed: the emulated
    // machine may stall, and how late is a figure, printed, not a verdict.)
    std::string measured;
    std::chrono::milliseconds due{0};
    for (std::size_t k = 1; k < played.size(); ++k) {
        due += std::chrono::milliseconds(kMacro[k - 1].pause);
        EXPECT_GE(played[k].at - macroPressed, due) << "event " << k << " left before its deadline";
        const auto offset = played[k].at - played[0].at;
        measured += std::to_string(due.count()) + "->" +
                    std::to_string(static_cast<double>(offset.count()) / 1000.0).substr(0, 6) + " ";
    }
    std::printf("macro event times (due->stamped ms from the first): %s\n", measured.c_str());

    // A key Linux has no code for is refused and sends nothing.
    EXPECT_FALSE(uinput->key({0x2B, 0, false}, true)); // EXECUTE
    EXPECT_TRUE(events.take(1, 50ms).empty());
}

// The same path on to a Wayland client: the compositor reads the uinput device through libinput and gives
// the keys to the focused window of tests/vm/wayland_key_recorder, which writes them down in the file named
// by ZEB_WAYLAND_KEYS. Run by tests/vm/wayland_guest.sh, with the compositor and the client up; the first
// boot, without them, leaves this suite out.
class WaylandDeliveryTest : public KernelInputTest {
protected:
    // The lines the client has written so far.
    static std::vector<std::string> recorded(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The key lines from line `from` on, probe taps left out, once there are `count` of them (and what came in
    // 300 ms more, so that an extra key shows) or `timeout` has passed.
    static std::vector<std::string> keysFrom(const std::string& path, std::size_t from, std::size_t count,
                                             std::chrono::milliseconds timeout) {
        const auto read = [&] {
            std::vector<std::string> keys;
            const std::vector<std::string> lines = recorded(path);
            for (std::size_t k = from; k < lines.size(); ++k) {
                const bool key = lines[k].rfind("press ", 0) == 0 || lines[k].rfind("release ", 0) == 0;
                if (key && lines[k].find(" F9 ") == std::string::npos)
                    keys.push_back(lines[k]);
            }
            return keys;
        };
        if (eventually([&] { return read().size() >= count; }, timeout))
            std::this_thread::sleep_for(300ms);
        return read();
    }
    static std::string show(const std::vector<std::string>& lines) {
        std::string s;
        for (const std::string& line : lines)
            s += "\n  " + line;
        return s;
    }
};

// Virtual-key codes of the macro, and the lines the client must write for them, in this order: the key's
// XKB name, the text it types (hexadecimal bytes) and the modifiers in effect, for a US keymap.
struct DeliveredStep {
    std::uint8_t key;
    MacroEventKind kind;
    const char* line;
};
constexpr DeliveredStep kDelivered[] = {
    {vk::Shift, Down, "press Shift_L - -"},
    {'A', Down, "press A 41 Shift"},
    {'A', Up, "release A 41 Shift"},
    {vk::Shift, Up, "release Shift_L - Shift"},
    {'B', Down, "press b 62 -"},
    {'B', Up, "release b 62 -"},
    {vk::LControl, Down, "press Control_L - -"},
    {'C', Down, "press c 03 Control"},
    {'C', Up, "release c 03 Control"},
    {vk::LControl, Up, "release Control_L - Control"},
    {vk::LMenu, Down, "press Alt_L - -"},
    {'D', Down, "press d 64 Alt"},
    {'D', Up, "release d 64 Alt"},
    {vk::LMenu, Up, "release Alt_L - Alt"},
    {vk::RShift, Down, "press Shift_R - -"},
    {'2', Down, "press at 40 Shift"},
    {'2', Up, "release at 40 Shift"},
    {vk::RShift, Up, "release Shift_R - Shift"},
    {vk::Space, Down, "press space 20 -"},
    {vk::Space, Up, "release space 20 -"},
    {'1', Down, "press 1 31 -"},
    {'1', Up, "release 1 31 -"},
};

constexpr std::uint8_t kProbeKey = vk::F1 + 8; // F9

TEST_F(WaylandDeliveryTest, MacroAndCopyArriveInTheFocusedClientAsCharactersWithTheirModifiersInOrder) {
    const char* path = std::getenv("ZEB_WAYLAND_KEYS");
    ASSERT_NE(path, nullptr) << "ZEB_WAYLAND_KEYS is not set: run by tests/vm/wayland_guest.sh";
    ASSERT_TRUE(eventually([&] { return has(recorded(path), "ready"); }, 60s)) << "the client's window never came up";

    // The compositor finds the uinput device some time after it is made (udev, then libinput): F9 taps, which
    // the macro does not use, go out until the client has one. Any still under way arrive before the macro,
    // through the same device.
    const auto probed = [&] { return has(recorded(path), "press F9 - -"); };
    for (int tap = 0; tap < 300 && !probed(); ++tap) {
        ASSERT_TRUE(uinput->key({kProbeKey, 0, false}, true));
        ASSERT_TRUE(uinput->key({kProbeKey, 0, false}, false));
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(probed()) << "no key of the uinput device reached the client";

    plug(UhidMouse::Layout::SharedNode);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    {
        std::scoped_lock lock(macros.mutex);
        MacroRecord& macro = macros.slots[0];
        setMacroName(macro, u"m");
        for (std::size_t k = 0; k < std::size(kDelivered); ++k)
            macro.setEvent(static_cast<int>(k), {kDelivered[k].key, kDelivered[k].kind, 15});
        macro.eventCount = static_cast<std::uint8_t>(std::size(kDelivered));
        macros.macroCount = 1;
    }
    // Window button 4 (device 5) plays the macro, button 6 (device 6) copies.
    writeProfile([](ProfileSettings& p) {
        p.buttonFunction[4] = kFirstMacroCode;
        p.buttonFunction[6] = host_function::Copy;
    });
    reader.start();
    executor->start();
    click(5); // the firmware answers the first press after the assignment with its confirmation
    ASSERT_TRUE(eventually([&] { return state.armed.load(); })) << "the confirmation did not arm the reader";

    std::vector<std::string> expected;
    for (const DeliveredStep& step : kDelivered)
        expected.emplace_back(step.line);
    std::size_t before = recorded(path).size();
    click(5);
    const std::vector<std::string> played = keysFrom(path, before, expected.size(), 30s);
    EXPECT_EQ(played, expected) << "the client recorded for the macro:" << show(played);

    before = recorded(path).size();
    click(6);
    const std::vector<std::string> copy = keysFrom(path, before, 4, 10s);
    EXPECT_EQ(copy, (std::vector<std::string>{"press Control_L - -", "press c 03 Control", "release c 03 Control",
                                              "release Control_L - Control"}))
        << "the client recorded for Copy:" << show(copy);
    std::printf("wayland client recorded %zu key events of the macro and %zu of Copy\n", played.size(), copy.size());
}

// The same path under a German or French session: cage started with XKB_DEFAULT_LAYOUT=de or fr (named by
// ZEB_WAYLAND_LAYOUT) and XWayland (DISPLAY), whose XKB keymap mirrors the compositor's. The uinput backend
// follows the layout read from XWayland, as the driver does on Wayland; the client must type what Windows
// types for the codes on that layout, and Undo and Select all must be Ctrl+z and Ctrl+a.
class WaylandLayoutTest : public WaylandDeliveryTest {};

// The codes and the keysyms (XKB names) the client must see pressed for them, per layout.
constexpr std::uint8_t kLayoutCodes[] = {'A', 'Q',      'W',      'Y',           'Z',         'M',
                                         '1', vk::Oem1, vk::Oem2, vk::OemPeriod, vk::OemPlus, vk::Oem7};
const std::map<std::string, std::vector<std::string>> kLayoutTyped = {
    {"de", {"a", "q", "w", "y", "z", "m", "1", "udiaeresis", "numbersign", "period", "plus", "adiaeresis"}},
    {"fr", {"a", "q", "w", "y", "z", "m", "ampersand", "dollar", "colon", "semicolon", "equal", "twosuperior"}},
};

TEST_F(WaylandLayoutTest, MacroUndoAndSelectAllTypeWhatTheLayoutsKeysSay) {
    const char* path = std::getenv("ZEB_WAYLAND_KEYS");
    const char* layoutName = std::getenv("ZEB_WAYLAND_LAYOUT");
    ASSERT_NE(path, nullptr) << "ZEB_WAYLAND_KEYS is not set: run by tests/vm/wayland_guest.sh";
    ASSERT_NE(layoutName, nullptr) << "ZEB_WAYLAND_LAYOUT is not set: run by tests/vm/wayland_guest.sh";
    ASSERT_TRUE(kLayoutTyped.contains(layoutName)) << layoutName;
    ASSERT_TRUE(eventually([&] { return has(recorded(path), "ready"); }, 60s)) << "the client's window never came up";
    const auto probed = [&] { return has(recorded(path), "press F9 - -"); };
    for (int tap = 0; tap < 300 && !probed(); ++tap) {
        ASSERT_TRUE(uinput->key({kProbeKey, 0, false}, true));
        ASSERT_TRUE(uinput->key({kProbeKey, 0, false}, false));
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(probed()) << "no key of the uinput device reached the client";

    // XWayland has the compositor's keymap once the seat has a keyboard (the uinput device).
    platform::SessionKeyboardLayout session;
    std::printf("guest: %s\n", session.open().c_str());
    const auto table = [&] {
        const platform::KeyboardLayout now = session.current();
        return now.table() ? std::string(now.table()->name) : std::string();
    };
    EXPECT_TRUE(eventually([&] { return table() == layoutName; }, 10s)) << "XWayland's keymap has " << table();
    uinput->followLayout([&session] { return session.current(); });

    plug(UhidMouse::Layout::SharedNode);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    {
        std::scoped_lock lock(macros.mutex);
        MacroRecord& macro = macros.slots[0];
        setMacroName(macro, u"m");
        int k = 0;
        for (const std::uint8_t code : kLayoutCodes) {
            macro.setEvent(k++, {code, Down, 15});
            macro.setEvent(k++, {code, Up, 15});
        }
        macro.eventCount = static_cast<std::uint8_t>(k);
        macros.macroCount = 1;
    }
    // Window button 4 (device 5) plays the macro, button 6 (device 6) undoes, button 7 (device 9) selects all.
    writeProfile([](ProfileSettings& p) {
        p.buttonFunction[4] = kFirstMacroCode;
        p.buttonFunction[6] = host_function::Undo;
        p.buttonFunction[7] = host_function::SelectAll;
    });
    reader.start();
    executor->start();
    click(5);
    ASSERT_TRUE(eventually([&] { return state.armed.load(); })) << "the confirmation did not arm the reader";

    const auto presses = [](const std::vector<std::string>& lines) {
        std::vector<std::string> syms;
        for (const std::string& line : lines)
            if (line.rfind("press ", 0) == 0)
                syms.push_back(line.substr(6, line.find(' ', 6) - 6));
        return syms;
    };
    std::size_t before = recorded(path).size();
    click(5);
    const std::vector<std::string> played = keysFrom(path, before, 2 * std::size(kLayoutCodes), 30s);
    EXPECT_EQ(presses(played), kLayoutTyped.at(layoutName)) << "the client recorded for the macro:" << show(played);

    for (const auto& [device, line] : {std::pair<std::uint8_t, std::string>{6, "press z 1a Control"},
                                       std::pair<std::uint8_t, std::string>{9, "press a 01 Control"}}) {
        before = recorded(path).size();
        click(device);
        const std::vector<std::string> typed = keysFrom(path, before, 4, 10s);
        ASSERT_EQ(typed.size(), 4u) << show(typed);
        EXPECT_EQ(typed[0], "press Control_L - -");
        EXPECT_EQ(typed[1], line) << "device button " << int{device} << ":" << show(typed);
    }
    std::string typedKeys;
    for (const std::string& sym : presses(played))
        typedKeys += " " + sym;
    std::printf("wayland client recorded under %s:%s\n", layoutName, typedKeys.c_str());
}

TEST_F(KernelPathTest, UnplugIsARemovalAndPlugAgainRediscoversTheMouse) {
    platform::UdevDeviceWatcher watcher;
    EventQueue changes;
    ASSERT_TRUE(watcher.start([&](const platform::DeviceEvent& e) { changes.push(e); }));
    // No udevd runs in this system: the watcher must have chosen the kernel's own events.
    EXPECT_EQ(watcher.source(), platform::UeventSource::Kernel);

    using platform::DeviceChange;
    plug(UhidMouse::Layout::SharedNode);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    const std::string before = link.devicePath();
    EXPECT_TRUE(changes.seen({DeviceChange::Arrival, before}, 2s)) << changes.describe();

    platform::LinuxThreadPriority priority;
    ReaderThread reader{state, link, window, priority};
    reader.start();
    writeProfile([](ProfileSettings&) {});

    mouse.unplug();
    EXPECT_TRUE(changes.seen({DeviceChange::Removal, before}, 2s)) << "no removal: " << changes.describe();
    EXPECT_FALSE(link.writeSide().handle->sendFeatureReport(commandReport(0x20, 0, 0)));

    plug(UhidMouse::Layout::SharedNode);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    // The kernel frees a hidraw node's number only when its last opener closes it; the reader still holds
    // the old node, so the mouse may come back under another name. The arrival names the new node.
    EXPECT_TRUE(changes.seen({DeviceChange::Arrival, link.devicePath()}, 2s)) << "no arrival: " << changes.describe();
    std::printf("device changes: %s\n", changes.describe().c_str());
    writeProfile([](ProfileSettings&) {});
    EXPECT_EQ(mouse.firmware().featureReports().size(), 10u) << "the full write did not reach the mouse plugged again";
    // The reader, which saw its node vanish, reads the new one: the handshake completes.
    ASSERT_FALSE(state.armed);
    mouse.firmware().press(6);
    EXPECT_TRUE(eventually([&] { return state.armed.load(); }));
    reader.stop();
    watcher.stop();
}

TEST_F(KernelPathTest, AUserWhoMayNotOpenTheNodeIsToldAccessIsDenied) {
    plug(UhidMouse::Layout::SharedNode);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An ordinary user (nobody), as a desktop user is when the udev rule is missing: the nodes stay
        // root's, 0600. The check runs in a fresh program: this one has threads, and a forked child may only
        // make system calls until it execs.
        ::dup2(out[1], STDOUT_FILENO);
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            char self[] = "/proc/self/exe";
            char mode[] = "--unprivileged-access";
            char* argv[] = {self, mode, nullptr};
            ::execv(self, argv);
        }
        ::_exit(127);
    }
    ::close(out[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(result, "found=1 denied=1 read=0 write=0 uinput=/dev/uinput: cannot open: Permission denied\n");
}

} // namespace
} // namespace zeb

namespace zeb::test {

std::string unprivilegedAccessReport() {
    platform::HidapiBus bus;
    DeviceLink link;
    const bool found = DiscoverMouse(bus, link);
    std::string why;
    const bool uinputMade = platform::UinputInputSynthesizer::create("/dev/uinput", &why) != nullptr;
    return "found=" + std::to_string(found) + " denied=" + std::to_string(link.accessDenied()) +
           " read=" + std::to_string(link.readSide().handle != nullptr) +
           " write=" + std::to_string(link.writeSide().handle != nullptr) + " uinput=" + (uinputMade ? "made" : why) +
           "\n";
}

} // namespace zeb::test
