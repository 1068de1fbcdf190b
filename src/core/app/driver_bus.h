#pragma once

// The running driver's D-Bus service on the session bus, shared by the driver and zeb-gmouse-ctl.
//
// Interface kDriverBusInterface at kDriverBusPath:
//   properties (read only): Connected b, DevicePath s, AccessDenied b, CurrentProfile i, Language i (1 English,
//     0 Chinese), Armed b, ConfigPath s; a change is announced by org.freedesktop.DBus.Properties
//     PropertiesChanged with the new values
//   GetProfile(i n) -> a{sv}               the 22 values of profile n as config.ini stores them, int32 each
//   SetProfileValues(i n, a{sv} values)    at most the 22 profile keys: any integer type (a byte too is its
//                                          number), or text as zeb-gmouse-ctl takes it
//   ApplyProfile(i n)                      profile n current, written to the mouse and saved
//   ExportProfile(i n, s file)             profile n into an exchange file (section Config7)
//   ImportProfile(s file, i n)             an exchange file's profile replaces profile n
//   ListMacros() -> aa{sv}                 index, name, events, repeat, repeatCount
//   ExportMacros(s file), ImportMacros(s file)
//   ListApplicationRules() -> (b enabled, a(si) rules, s problem)
//                                          the application rules (name, profile) and their switch as the driver
//                                          uses them; problem: why the rules file is not used (empty when it is)
//   AddApplicationRule(s name, i n)        a rule, or a new profile for the rule of that name (case ignored)
//   RemoveApplicationRule(s name)
//   EnableApplicationRules(b enabled)      the switch of the feature; switched off, the rules are kept
//   ShowWindow(), Quit()
//   signal ProfileChanged(i n)             profile n was written to the mouse, or its stored values changed
//   signal ApplicationRulesChanged()       the rules or their switch changed (a script, the window)
// File names are absolute, and shorter than PATH_MAX bytes; application names at most 255 bytes of UTF-8.
// Failures are D-Bus errors whose message names what and why in a few hundred characters at most (a long
// argument is quoted cut).

namespace zeb {

inline constexpr const char* kDriverBusService = "org.zeb.GMouse";
inline constexpr const char* kDriverBusPath = "/org/zeb/GMouse";
inline constexpr const char* kDriverBusInterface = "org.zeb.GMouse1";
// Errors: arguments the driver refuses, and operations that failed or cannot run now.
inline constexpr const char* kDriverBusInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr const char* kDriverBusFailed = "org.zeb.GMouse1.Error.Failed";

} // namespace zeb
