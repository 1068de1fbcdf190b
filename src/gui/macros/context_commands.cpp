/*
 * Maps each context-menu command id to its action through one fixed table; findContextCommand
 * scans it and matches either of an entry's two ids.
 */
#include "gui/macros/context_commands.h"

#include <array>

namespace zeb::gui {

namespace {

struct CommandEntry {
    int english;
    int chinese;
    ContextCommand command;
};

// Builds an Insert command for the button key and event kind, placed before or after the clicked
// event.
constexpr ContextCommand insert(InsertPlace place, std::uint8_t key, MacroEventKind kind) {
    return {ContextAction::Insert, place, key, kind};
}

constexpr InsertPlace kBefore = InsertPlace::Before;
constexpr InsertPlace kAfter = InsertPlace::After;

// Twelve inserts (before, then after; left, right, middle; down, then up) and two commands
// carrying only an action, whose other fields keep their defaults, which operator== compares too.
constexpr std::array<CommandEntry, 14> kCommands{{
    {32802, 32817, insert(kBefore, kLeftButtonKey, Down)},
    {32803, 32818, insert(kBefore, kLeftButtonKey, Up)},
    {32804, 32820, insert(kBefore, kRightButtonKey, Down)},
    {32805, 32821, insert(kBefore, kRightButtonKey, Up)},
    {32806, 32823, insert(kBefore, kMiddleButtonKey, Down)},
    {32807, 32824, insert(kBefore, kMiddleButtonKey, Up)},
    {32809, 32829, insert(kAfter, kLeftButtonKey, Down)},
    {32810, 32830, insert(kAfter, kLeftButtonKey, Up)},
    {32811, 32831, insert(kAfter, kRightButtonKey, Down)},
    {32812, 32832, insert(kAfter, kRightButtonKey, Up)},
    {32813, 32833, insert(kAfter, kMiddleButtonKey, Down)},
    {32814, 32834, insert(kAfter, kMiddleButtonKey, Up)},
    {32780, 32835, {ContextAction::ModifyDelay}},
    {32781, 32836, {ContextAction::Delete}},
}};

} // namespace

// An id found in neither column yields nothing.
std::optional<ContextCommand> findContextCommand(int command) {
    for (const CommandEntry& entry : kCommands)
        if (entry.english == command || entry.chinese == command)
            return entry.command;
    return std::nullopt;
}

} // namespace zeb::gui
