#pragma once

// The application that has the focus, as the desktop's focus watcher reports it, and the rule it
// matches. An application goes by up to four names: the file name of its executable, for a Wine or Proton
// process the .exe it runs, and its window's class (WM_CLASS instance and class on X11, the resource
// class on KDE Wayland). A rule matches when its name equals one of them, ASCII case ignored; the Windows
// executable is tried first (Wine's loader is every Windows program's executable), then the executable,
// then the window's instance and class. A window of a program running on another machine (an X client
// started over `ssh -X`) goes by its window's names alone: the watcher reports no pid for it, since the one
// it carries names a process of that machine, and this machine's process of that number says nothing of it.

#include "core/settings/app_rules.h"
#include "platform/api/focus_watcher.h"
#include "platform/api/process_names.h"

#include <cstdint>
#include <string>

namespace zeb {

using platform::FocusedWindow;

struct ApplicationNames {
    platform::ProcessNames process;
    std::string windowInstance;
    std::string windowClass;

    // The name a user would call the application by: the Windows executable, else the executable, else
    // the window's class.
    std::string shownName() const;
};

// The rule for the application, or nullptr. The switch of the feature is not looked at.
const AppRule* ruleFor(const AppRules& rules, const ApplicationNames& names);

} // namespace zeb
