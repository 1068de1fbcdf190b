/*
 * Picks the name to show for the focused application and the rule it matches, each by walking its
 * names in a fixed order and taking the first non-empty name, or the first that has a rule.
 */
#include "core/app/focused_application.h"

#include <array>

namespace zeb {

std::string ApplicationNames::shownName() const {
    // Here the window's class comes before its instance, so with both executable names empty the
    // class is shown.
    for (const std::string* name : {&process.windowsExecutable, &process.executable, &windowClass, &windowInstance})
        if (!name->empty())
            return *name;
    return {};
}

const AppRule* ruleFor(const AppRules& rules, const ApplicationNames& names) {
    // The rule search tries the instance before the class, unlike shownName; empty names are
    // skipped without a lookup.
    for (const std::string* name :
         {&names.process.windowsExecutable, &names.process.executable, &names.windowInstance, &names.windowClass})
        if (!name->empty())
            if (const AppRule* rule = rules.find(*name))
                return rule;
    return nullptr;
}

} // namespace zeb
