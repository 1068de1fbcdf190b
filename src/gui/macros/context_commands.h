#pragma once

// What each command of the event list's context menu does. Every command has an English and a Chinese id
// (menus 154 and 161); both mean the same action. No Qt here: the table is plain data.

#include "core/macros/event_list.h"
#include "core/macros/macro_model.h"

#include <cstdint>
#include <optional>

namespace zeb::gui {

enum class ContextAction : std::uint8_t { Insert, ModifyDelay, Delete };

struct ContextCommand {
    ContextAction action = ContextAction::Insert;
    // For Insert only: where the new event goes relative to the right-clicked one, its key (240/241/242
    // for the left/right/middle button) and its kind.
    InsertPlace place = InsertPlace::Before;
    std::uint8_t key = 0;
    MacroEventKind kind = Down;

    bool operator==(const ContextCommand&) const = default;
};

// The action of a menu command id; none for an id that is not one of the context menu's.
std::optional<ContextCommand> findContextCommand(int command);

} // namespace zeb::gui
