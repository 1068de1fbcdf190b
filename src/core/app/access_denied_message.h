#pragma once

// The message shown at start-up when the mouse is plugged in but this user may not open it (discovery's
// DeviceLink::accessDenied). Without it the user would only see a driver that does nothing, or be told
// to plug in a mouse that is plugged in. It names the udev rule and gives the commands that install it.
//
// And the message when no mouse is found at all.

#include "core/settings/app_state.h"

#include <filesystem>
#include <string>

namespace zeb {

// Asks the user to plug the mouse in. English unless `language` is 0.
std::u16string plugInMessage(Language language);

// `ruleFile` is the shipped copy of the rule (AppPaths::udevRule). English unless `language` is 0.
std::u16string accessDeniedMessage(Language language, const std::filesystem::path& ruleFile);

// The commands that install `ruleFile` and apply it at once, one a line (no line break after the last).
std::u16string udevRuleInstallCommands(const std::filesystem::path& ruleFile);

// `path` as one shell word: bare when it holds only characters no shell treats specially, otherwise in
// single quotes (a quote inside written as '\''), so that pasting the command never runs anything else.
std::string shellQuoted(const std::string& path);

} // namespace zeb
