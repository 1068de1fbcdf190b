/*
 * Resolves the keyboard focus stored in MainWindowState against the click map of the page shown,
 * then moves or activates it for one key. focusedPosition turns the stored cell into an index in
 * the map, but only while the focus is shown. moveKeyboardFocus uses that index: Tab and Shift+Tab
 * wrap over the whole map, arrows wrap within the focused cell's group through stepInGroup, and
 * Space and Enter report an activation without changing state.
 */
#include "core/ui/keyboard_focus.h"

namespace zeb {

namespace {

// Gives none when the focus is hidden or positionIn does not find the cell in this map, so callers
// treat both cases as no focus.
std::optional<std::size_t> focusedPosition(const MainWindowState& window, const std::vector<ClickCell>& map) {
    if (!window.focusShown)
        return std::nullopt;
    return positionIn(map, window.focusCell);
}

// The next (step +1) or previous (-1) cell of `from`'s group, round; `from` itself when it is alone.
std::size_t stepInGroup(const std::vector<ClickCell>& map, std::size_t from, int step) {
    const std::int32_t group = map[from].group;
    const std::size_t n = map.size();
    std::size_t i = from;
    for (std::size_t tries = 0; tries < n; ++tries) {
        // Adding n-1 modulo n steps back one place without unsigned underflow: with n = 5, i = 0
        // becomes 4.
        i = (i + (step == 1 ? 1 : n - 1)) % n;
        if (map[i].group == group)
            return i;
    }
    return from;
}

} // namespace

const ClickCell* shownFocus(const MainWindowState& window, const std::vector<ClickCell>& map) {
    const auto at = focusedPosition(window, map);
    return at ? &map[*at] : nullptr;
}

FocusOutcome moveKeyboardFocus(MainWindowState& window, const std::vector<ClickCell>& map, NavKey key) {
    const auto at = focusedPosition(window, map);
    auto focus = [&](std::size_t i) {
        window.focusCell = map[i].ref;
        window.focusShown = true;
        return FocusOutcome::Moved;
    };
    switch (key) {
    case NavKey::Tab:
    case NavKey::BackTab: {
        if (map.empty())
            return FocusOutcome::Unmoved;
        const std::size_t n = map.size();
        if (!at)
            return focus(key == NavKey::Tab ? 0 : n - 1);
        // With 4 cells, Tab from index 3 wraps to 0 and Shift+Tab from 0 wraps to 3.
        return focus(key == NavKey::Tab ? (*at + 1) % n : (*at + n - 1) % n);
    }
    case NavKey::Left:
    case NavKey::Right:
    case NavKey::Up:
    case NavKey::Down: {
        // Group 0 marks a cell that is in no group, so arrows are taken there but move nothing.
        if (!at || map[*at].group == 0)
            return FocusOutcome::Unmoved;
        const std::size_t next = stepInGroup(map, *at, key == NavKey::Right || key == NavKey::Down ? 1 : -1);
        return next == *at ? FocusOutcome::Unmoved : focus(next);
    }
    case NavKey::Space:
        return at ? FocusOutcome::Activate : FocusOutcome::Unmoved;
    case NavKey::Enter:
        return at ? FocusOutcome::Activate : FocusOutcome::NotMine;
    case NavKey::Escape:
        return FocusOutcome::NotMine;
    }
    // Reached only for a key value outside the listed enumerators.
    return FocusOutcome::NotMine;
}

} // namespace zeb
