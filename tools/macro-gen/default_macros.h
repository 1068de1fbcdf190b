#pragma once

// The macros shipped with the program: the default macros of each language (skins/INI_EN/defMacro.dat,
// skins/INI_CN/defMacro.dat), which the factory reset restores, and the first user macro files
// (Macro_EN.dat, Macro_CN.dat), which hold the same macros. tools/macro-gen writes the files from here;
// a unit test checks that the committed files are what it writes.

#include "core/macros/macro_model.h"
#include "core/settings/app_state.h"

#include <initializer_list>
#include <string_view>

namespace zeb::tools {

namespace vk {
inline constexpr std::uint8_t Tab = 9, Return = 13, End = 35, Home = 36;
inline constexpr std::uint8_t A = 'A', C = 'C', V = 'V';
inline constexpr std::uint8_t LeftShift = 160, LeftControl = 162, LeftAlt = 164;
} // namespace vk

// Pause (ms) between the steps of a key combination: long enough for every program to see the modifier.
inline constexpr std::uint16_t kStepPause = 20;

inline MacroRecord defaultMacro(std::u16string_view name, std::initializer_list<MacroEvent> events,
                                std::uint16_t repeatCount = 0) {
    MacroRecord record;
    setMacroName(record, name);
    record.repeatEnabled = repeatCount > 0 ? 1 : 0;
    record.repeatCount = repeatCount > 0 ? repeatCount : 1;
    int k = 0;
    for (const MacroEvent& event : events)
        record.setEvent(k++, event);
    record.eventCount = static_cast<std::uint8_t>(k);
    return record;
}

// The five default macros; only the names differ between the languages.
inline void fillDefaultMacros(MacroSet& set, Language language) {
    const bool en = isEnglish(language);
    using namespace vk;
    const MacroRecord macros[] = {
        // Two left clicks 30 ms apart, for a button that double-clicks.
        defaultMacro(en ? u"Double Click" : u"双击", {{kLeftButtonKey, Down, 30},
                                                      {kLeftButtonKey, Up, 30},
                                                      {kLeftButtonKey, Down, 30},
                                                      {kLeftButtonKey, Up, 30}}),
        // Ctrl+A then Ctrl+C: the whole document or field on the clipboard.
        defaultMacro(en ? u"Select All Copy" : u"全选复制", {{LeftControl, Down, kStepPause},
                                                             {A, Down, kStepPause},
                                                             {A, Up, kStepPause},
                                                             {LeftControl, Up, 50},
                                                             {LeftControl, Down, kStepPause},
                                                             {C, Down, kStepPause},
                                                             {C, Up, kStepPause},
                                                             {LeftControl, Up, 30}}),
        // Copies the line of the text cursor and pastes it as a new line below (Home, Shift+End, Ctrl+C,
        // End, Return, Ctrl+V).
        defaultMacro(en ? u"Duplicate Line" : u"复制当前行", {{Home, Down, kStepPause},
                                                              {Home, Up, kStepPause},
                                                              {LeftShift, Down, kStepPause},
                                                              {End, Down, kStepPause},
                                                              {End, Up, kStepPause},
                                                              {LeftShift, Up, kStepPause},
                                                              {LeftControl, Down, kStepPause},
                                                              {C, Down, kStepPause},
                                                              {C, Up, kStepPause},
                                                              {LeftControl, Up, 50},
                                                              {End, Down, kStepPause},
                                                              {End, Up, kStepPause},
                                                              {Return, Down, kStepPause},
                                                              {Return, Up, kStepPause},
                                                              {LeftControl, Down, kStepPause},
                                                              {V, Down, kStepPause},
                                                              {V, Up, kStepPause},
                                                              {LeftControl, Up, 30}}),
        // A burst of five left clicks, one every 80 ms: one click per pass, five passes.
        defaultMacro(en ? u"Burst Fire x5" : u"五连发", {{kLeftButtonKey, Down, 30}, {kLeftButtonKey, Up, 50}}, 5),
        // Alt+Tab: back to the previous window.
        defaultMacro(en ? u"Switch Window" : u"切换窗口",
                     {{LeftAlt, Down, kStepPause}, {Tab, Down, kStepPause}, {Tab, Up, kStepPause}, {LeftAlt, Up, 30}}),
    };
    std::scoped_lock lock(set.mutex);
    set.slots = {};
    int i = 0;
    for (const MacroRecord& record : macros)
        set.slots[static_cast<std::size_t>(i++)] = record;
    set.macroCount = static_cast<std::int16_t>(i);
    set.currentMacro = i - 1;
}

} // namespace zeb::tools
