/*
 * Implements the zeb-gmouse-ctl command line: parse() sorts the arguments into command words and
 * options, and a Runner dispatches on the first word to one handler per command. Each handler
 * checks its words before it asks anything of a CtlBackend, printing a one-line problem and the
 * usage line with the usage exit status when they do not fit. The backend comes from the factory
 * only on first use, so help texts and usage errors never reach the driver or the files. Reading
 * commands print plain lines or, with --json, a JSON value assembled as text. The autostart and
 * notify commands bypass the backend and work on the places in BackgroundPlaces.
 */
#include "ctl/ctl_commands.h"

#include "core/settings/app_rules.h"
#include "core/settings/driver_options.h"
#include "core/settings/profile_fields.h"
#include "core/settings/profile_numbers.h"
#include "core/ui/paint_steps.h"
#include "platform/api/private_profile.h"
#include "platform/linux/autostart_file.h"
#include "zeb_version.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <ostream>
#include <system_error>
#include <vector>

namespace zeb::ctl {

namespace {

// --- Help texts ---

constexpr std::string_view kUsage = R"(usage: zeb-gmouse-ctl [--virtual-mouse] COMMAND [ARGUMENTS] [--json] [--help]
       zeb-gmouse-ctl --version

Commands:
  status                       the driver, the mouse, the current profile and the language
  profile list                 the five profiles
  profile show N               the 22 values of profile N (1..5)
  profile apply N              make profile N current and write it to the mouse
  profile set N KEY=VALUE...   change values of profile N (see: profile set --help)
  profile export N FILE        write profile N into a profile exchange file
  profile import FILE N        replace profile N by the profile of an exchange file
  macro list                   the macros of the current language
  macro export FILE            write the macros into a macro file
  macro import FILE            replace the macros by those of a macro file
  app list                     the application rules, and whether they are on
  app add NAME N               profile N (1..5) for the mouse while the application NAME has the focus
  app remove NAME              remove the rule of the application NAME
  app on                       use the application rules
  app off                      stop using the application rules (they are kept)
  autostart on|off|status      start the driver with the desktop, hidden in the notification area
  notify on|off|status         notices of what the mouse did while the driver's window is hidden
  help                         this text

While ZEB_GMouse runs, every command goes through it (its window shows the change at once); otherwise
zeb-gmouse-ctl reads and writes config.ini, the macro files and app-profiles.ini itself, and writes to the
mouse directly.

Options:
  --json           print what a command reads as JSON
  -h, --help       help on a command
  --virtual-mouse  without a running driver, use the virtual mouse instead of the real one (for tests)
  --version        print the version and end

Exit status: 0 done, 1 failed (the reason on stderr), 2 the command line was not understood.
)";

// Every help text begins with its usage line: usage() prints only that first line after a problem,
// while --help prints the whole text.
constexpr std::string_view kAutostartHelp = R"(usage: zeb-gmouse-ctl autostart on|off|status

on writes the session's autostart entry ($XDG_CONFIG_HOME/autostart/org.zeb.GMouse.desktop, by default
~/.config/autostart), which starts ZEB_GMouse --hidden at login; off removes it; status says whether the
driver starts with the desktop. An entry that was changed outside the driver (by hand, or by the desktop's
startup settings) is neither replaced nor removed: the command says so and fails. The same as "Start with
the desktop" in the driver's menus.
)";

constexpr std::string_view kNotifyHelp = R"(usage: zeb-gmouse-ctl notify on|off|status

Whether the driver tells, as desktop notices while its window is hidden, what the mouse did: a DPI level,
a profile switch, a failed write. On unless turned off; kept in zeb-gmouse.ini beside config.ini, which a
running driver reads at its next notice. The same as "Notifications" in the driver's menus.
)";

constexpr std::string_view kStatusHelp = R"(usage: zeb-gmouse-ctl status [--json]

Whether the driver runs, whether the mouse is connected (its device path, or that this user may not open
it), the current profile, the language and, from a running driver, whether the mouse has confirmed the
button that runs functions on the computer (armed).
)";

constexpr std::string_view kProfileListHelp = R"(usage: zeb-gmouse-ctl profile list [--json]

One line per profile 1..5: the button functions, the DPI steps of the four levels (the active one in
brackets, a disabled one as -), the light mode and the fire time. The current profile is marked *.
)";

constexpr std::string_view kProfileShowHelp = R"(usage: zeb-gmouse-ctl profile show N [--json]

The 22 values of profile N (1..5) as config.ini stores them, one KEY=VALUE a line, with the name of each
button function and the DPI figure of each step.
)";

constexpr std::string_view kProfileApplyHelp = R"(usage: zeb-gmouse-ctl profile apply N

Profile N (1..5) becomes the current profile, is written to the mouse and saved, as a click on its
profile button and Apply do in the window. A stored profile the window's import would refuse (no button
with left-click, a value out of range) is not sent.
)";

constexpr std::string_view kProfileSetHelp = R"(usage: zeb-gmouse-ctl profile set N KEY=VALUE...

Changes values of profile N (1..5) in config.ini; all of them, or none when one is refused. Nothing is
sent to the mouse: "profile apply N" does that. Keys (case ignored) and values:
  K1..K7             button function: a name below, or its code (0: none)
  DPI_LEVEL          active DPI level, 0..3
  DPI_SET1..4        DPI step of a level: 0..4, or the figure 3200, 1200, 1600, 2000, 2400
  DPI_SET_EN1..4     level takes part in DPI switching: 1/on, 0/off
  LED_STATUS         light mode: 0, 1 animated, 2 steady, 3 off
  WHEEL_STATUS       wheel switch: 0/off, 1/on
  MACRO_MODE2        macros repeat while their button is held: 0/off, 1/on
  DPI_SPEED          pointer speed, 0..9
  WHEEL_SPEED        wheel scroll lines minus one, 0..9
  FIRE_TIME          fire time in ms, 0..300
Button functions: left-click right-click middle-click forward back dpi-cycle scroll-up scroll-down
  fire-key double-click triple-click disabled dpi-up dpi-down light-toggle play-pause next-track
  previous-track volume-up volume-down mute copy paste select-all undo close-window computer lock
  calculator terminal next-profile macro1..macro12 (an existing macro)
A change may not take left-click from the last button that has it; what the profile already holds is
never a reason to refuse a change.
)";

constexpr std::string_view kProfileExportHelp = R"(usage: zeb-gmouse-ctl profile export N FILE

Writes profile N (1..5) as section Config7 of FILE, the profile exchange file the window's export writes.
)";

constexpr std::string_view kProfileImportHelp = R"(usage: zeb-gmouse-ctl profile import FILE N

Replaces profile N (1..5) by the profile of the exchange file FILE and saves it; a file that is not a
profile export, or whose values the window would not accept, is refused. Nothing is sent to the mouse.
)";

constexpr std::string_view kMacroListHelp = R"(usage: zeb-gmouse-ctl macro list [--json]

The macros of the current language: number (as in the button functions macro1..macro12), name, number
of events and repetitions.
)";

constexpr std::string_view kMacroExportHelp = R"(usage: zeb-gmouse-ctl macro export FILE

Writes the macros of the current language into the macro file FILE.
)";

constexpr std::string_view kMacroImportHelp = R"(usage: zeb-gmouse-ctl macro import FILE

Replaces the macros of the current language by those of the macro file FILE and saves them. A damaged
file is refused, and so is an import while the driver records a macro.
)";

constexpr std::string_view kAppListHelp = R"(usage: zeb-gmouse-ctl app list [--json]

Whether the application rules are on, and the rules: one line per application with the profile the mouse
gets while that application has the focus. A rules file the driver cannot use (damaged, or another
program's) counts as no rules; a note on stderr says why.
)";

constexpr std::string_view kAppAddHelp = R"(usage: zeb-gmouse-ctl app add NAME N

While the application NAME has the focus, the mouse gets profile N (1..5); when the focus moves on to an
application without a rule, the mouse gets the current profile back. NAME is the file name of the
program (for a Windows program under Wine or Proton its .exe, as game.exe) or the class of its window;
case is ignored, and a rule of the same name gets the new profile. The rules are kept in
app-profiles.ini beside config.ini. A NAME that begins with - goes after --.
)";

constexpr std::string_view kAppRemoveHelp = R"(usage: zeb-gmouse-ctl app remove NAME

Removes the rule of the application NAME (case ignored).
)";

constexpr std::string_view kAppOnHelp = R"(usage: zeb-gmouse-ctl app on

Switches the application rules on: while an application with a rule has the focus, the mouse gets the
rule's profile.
)";

constexpr std::string_view kAppOffHelp = R"(usage: zeb-gmouse-ctl app off

Switches the application rules off. The rules are kept (app list shows them, app on uses them again),
and a running driver gives the mouse the current profile back at once.
)";

// --- Output ---

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The unsigned copy keeps bytes above 0x7f from comparing as negative, which would send
        // them into the control-character branch.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // Six characters and the terminating zero fit in eight bytes, since u is below 0x20
            // and prints as exactly four hex digits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* jsonBool(bool value) {
    return value ? "true" : "false";
}

// Any value other than 0 counts as English, matching the two values Status documents.
std::string languageName(std::uint8_t language) {
    return language != 0 ? "English" : "Chinese";
}

std::string profileValuesJson(const ProfileValues& values) {
    std::string out = "{";
    for (const auto& [key, value] : profileFields(values)) {
        // The object starts as "{", so a size above 1 means a pair was already written and a comma
        // is needed before the next one.
        if (out.size() > 1)
            out += ",";
        out += jsonString(key) + ":" + std::to_string(value);
    }
    return out + "}";
}

// k is a 1-based level, used as is to index dpiEnabled and dpiValue, while dpiLevel counts from 0;
// so with dpiLevel 0 the step of k = 1 prints in brackets, as [1600].
std::string stepText(const ProfileValues& v, int k) {
    if (!v.dpiEnabled[k])
        return "-";
    const std::string figure = std::to_string(dpiFigureOfStep(v.dpiValue[k]));
    return v.dpiLevel == k - 1 ? "[" + figure + "]" : figure;
}

std::string functionText(ButtonFunctionCode code) {
    const std::string name = functionScriptName(code);
    // A code without a script name is printed as its number, so an unknown function is still shown
    // and can be set back by code.
    return name.empty() ? std::to_string(code) : name;
}

// --- Parsing ---

struct Parsed {
    // The arguments that are not options, in their order: the command, the subcommand and their
    // operands.
    std::vector<std::string> words;
    bool json = false;
    bool help = false;
    bool version = false;
    GlobalOptions options;
    // Holds only the first unknown option; later ones are ignored so the message names one.
    std::string error; // not empty: not understood
};

Parsed parse(std::span<const std::string> arguments) {
    Parsed p;
    bool onlyWords = false;
    for (const std::string& a : arguments) {
        // A word is any argument that is empty, is a lone "-", does not begin with '-', or follows
        // "--". Options may stand anywhere, so "app add -- -x 2" gives the words app, add, -x and
        // 2.
        if (onlyWords || a.empty() || a[0] != '-' || a == "-") {
            p.words.push_back(a);
        } else if (a == "--") {
            onlyWords = true;
        } else if (a == "--json") {
            p.json = true;
        } else if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (a == "--version") {
            p.version = true;
        } else if (a == "--virtual-mouse") {
            p.options.virtualMouse = true;
        } else if (p.error.empty()) {
            p.error = "unknown option " + a;
        }
    }
    return p;
}

std::optional<std::int32_t> profileNumber(const std::string& text) {
    std::int32_t n = 0;
    // from_chars takes no leading space or plus sign, and the end-pointer test refuses trailing
    // text: "2" gives 2, while " 2", "+2" and "2x" are refused. A number too large for int32 sets
    // an error code and is refused too, as is one outside kFirstProfile..kLastProfile.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || ptr != text.data() + text.size() || n < kFirstProfile || n > kLastProfile)
        return std::nullopt;
    return n;
}

std::filesystem::path absoluteFile(const std::string& text) {
    std::error_code ec;
    // A relative name is resolved against this process's working directory before it reaches a
    // backend that may hand it to the driver's process; lexically_normal then drops "." and ".."
    // parts, so "./a/../b.ini" in /home/u becomes /home/u/b.ini.
    std::filesystem::path path = std::filesystem::absolute(text, ec);
    // When the current directory cannot be found, the name goes on as the user wrote it.
    return ec ? std::filesystem::path(text) : path.lexically_normal();
}

// Runs one parsed command line and returns its exit status; each command handler writes results to
// out_ and problems to err_.
class Runner {
public:
    Runner(const Parsed& parsed, const BackendFactory& factory, std::ostream& out, std::ostream& err,
           const BackgroundPlaces& places)
        : p_(parsed), factory_(factory), out_(out), err_(err), places_(places) {}

    int run();

private:
    int usage(std::string_view problem, std::string_view help) {
        // find gives the offset of the first newline, and +1 keeps that newline, so only the usage
        // line of help follows the problem.
        err_ << kCtlName << ": " << problem << "\n" << help.substr(0, help.find('\n') + 1);
        return kExitUsage;
    }
    int failed(const std::string& what, const std::string& why) {
        err_ << kCtlName << ": " << what << ": " << why << "\n";
        return kExitFailed;
    }
    CtlBackend& backend() {
        // Built on the first call and reused afterwards, so a command that reads several things,
        // as profile list, talks to one backend.
        if (!backend_)
            backend_ = factory_(p_.options);
        return *backend_;
    }

    int status();
    int profile();
    int macro();
    int profileList();
    int profileShow(std::int32_t n);
    int macroList();
    int app();
    int appList();
    int autostart();
    int notify();
    // The one word after the command (on, off or status), or nothing after a usage error was given.
    std::optional<std::string> onOffStatus(std::string_view help, int& exit);

    // The references must outlive the Runner; runCtl keeps all of them alive for the whole run.
    const Parsed& p_;
    const BackendFactory& factory_;
    std::ostream& out_;
    std::ostream& err_;
    const BackgroundPlaces& places_;
    std::unique_ptr<CtlBackend> backend_;
};

int Runner::run() {
    const std::vector<std::string>& w = p_.words;
    // The order of these checks decides precedence: an unknown option beats everything, --version
    // beats any command, and --help alone prints the general usage.
    if (!p_.error.empty())
        return usage(p_.error, kUsage);
    if (p_.version) {
        out_ << kCtlName << " " << kVersion << "\n" << kVersionNotice;
        return kExitDone;
    }
    // "help" and a bare --help succeed; no words at all without --help is a usage error.
    if (w.empty() || w[0] == "help") {
        if (p_.help || (!w.empty() && w[0] == "help")) {
            out_ << kUsage;
            return kExitDone;
        }
        return usage("no command given", kUsage);
    }
    if (w[0] == "status")
        return status();
    if (w[0] == "profile")
        return profile();
    if (w[0] == "macro")
        return macro();
    if (w[0] == "app")
        return app();
    if (w[0] == "autostart")
        return autostart();
    if (w[0] == "notify")
        return notify();
    return usage("unknown command " + w[0], kUsage);
}

std::optional<std::string> Runner::onOffStatus(std::string_view help, int& exit) {
    const std::vector<std::string>& w = p_.words;
    // --help is checked before the word count, so "autostart --help" succeeds even without on, off
    // or status.
    if (p_.help) {
        out_ << help;
        exit = kExitDone;
        return std::nullopt;
    }
    if (p_.json) {
        exit = usage("--json is for the commands that read", help);
        return std::nullopt;
    }
    // Exactly one word may follow the command, and it must be one of the three.
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off" && w[1] != "status")) {
        exit = usage(w[0] + " takes on, off or status", help);
        return std::nullopt;
    }
    return w[1];
}

int Runner::autostart() {
    int exit = kExitDone;
    const std::optional<std::string> what = onOffStatus(kAutostartHelp, exit);
    if (!what)
        return exit;
    // The folder is optional; without it no autostart file can be named, so even status fails
    // instead of guessing.
    if (!places_.autostartFolder)
        return failed("autostart", "no home folder (neither XDG_CONFIG_HOME nor HOME is an absolute path)");
    const platform::AutostartFile file(*places_.autostartFolder);
    if (*what == "status") {
        const platform::AutostartState state = file.state();
        out_ << (platform::startsWithDesktop(state) ? "on" : "off");
        // status prints on or off by startsWithDesktop, and adds the path when the entry is the
        // user's, since on and off will refuse to touch it.
        if (platform::userOwnsEntry(state))
            out_ << " (" << file.path().string() << " was changed outside the driver)";
        out_ << "\n";
        return kExitDone;
    }
    const platform::AutostartResult result = *what == "on" ? file.enable(places_.driverProgram) : file.disable();
    // A user-owned entry is checked before ok() so that this failure carries the advice to remove
    // the file; any other failure passes its reason on as is.
    if (result.kind == platform::AutostartResult::Kind::UserFile)
        return failed("autostart " + *what,
                      result.why + "; it is left as it is (remove it to let the driver write its own)");
    if (!result.ok())
        return failed("autostart " + *what, result.why);
    return kExitDone;
}

int Runner::notify() {
    int exit = kExitDone;
    const std::optional<std::string> what = onOffStatus(kNotifyHelp, exit);
    if (!what)
        return exit;
    std::string problem;
    // settingsFolder is a callable that may be empty; it may fill problem with its reason, which
    // is preferred over the generic text when no folder comes back.
    const std::optional<std::filesystem::path> folder =
        places_.settingsFolder ? places_.settingsFolder(&problem) : std::nullopt;
    if (!folder)
        return failed("notify", problem.empty() ? "no folder for the settings" : problem);
    platform::PrivateProfile ini;
    // The options are read from and written to the settings folder through a fresh PrivateProfile,
    // without a backend, so this works whether or not the driver runs.
    DriverOptions options(ini, *folder);
    if (*what == "status") {
        out_ << (options.notificationsOn() ? "on" : "off") << "\n";
        return kExitDone;
    }
    const SaveResult saved = options.setNotificationsOn(*what == "on");
    return saved.ok() ? kExitDone : failed("notify " + *what, cannotWriteText(saved));
}

int Runner::status() {
    if (p_.help) {
        out_ << kStatusHelp;
        return kExitDone;
    }
    if (p_.words.size() != 1)
        return usage("status takes no arguments", kStatusHelp);
    const Answer<Status> answer = backend().status();
    if (answer.error)
        return failed("status", *answer.error);
    const Status& s = answer.value;
    // armed and config appear in the JSON only when known: armed only from a backend that set it,
    // config only when a path was given.
    if (p_.json) {
        out_ << "{\"driverRunning\":" << jsonBool(s.driverRunning) << ",\"connected\":" << jsonBool(s.connected)
             << ",\"devicePath\":" << jsonString(s.devicePath) << ",\"accessDenied\":" << jsonBool(s.accessDenied)
             << ",\"currentProfile\":" << s.currentProfile << ",\"language\":" << jsonString(languageName(s.language));
        if (s.armed)
            out_ << ",\"armed\":" << jsonBool(*s.armed);
        if (!s.configPath.empty())
            out_ << ",\"config\":" << jsonString(s.configPath.string());
        out_ << "}\n";
        return kExitDone;
    }
    out_ << "driver: " << (s.driverRunning ? "running" : "not running") << "\n";
    // No access wins over connected, since the device was found but cannot be opened; otherwise
    // the path is shown only when the mouse is connected.
    out_ << "mouse: "
         << (s.accessDenied ? "no access to " + s.devicePath + " (the udev rule is not installed)"
             : s.connected  ? "connected " + s.devicePath
                            : std::string("not found"))
         << "\n";
    out_ << "profile: " << s.currentProfile << "\n";
    out_ << "language: " << languageName(s.language) << "\n";
    if (s.armed)
        out_ << "armed: " << (*s.armed ? "yes" : "no, waiting for the prompted button") << "\n";
    if (!s.configPath.empty())
        out_ << "config: " << s.configPath.string() << "\n";
    return kExitDone;
}

int Runner::profile() {
    const std::vector<std::string>& w = p_.words;
    static const std::map<std::string, std::string_view> helps{
        {"list", kProfileListHelp}, {"show", kProfileShowHelp},     {"apply", kProfileApplyHelp},
        {"set", kProfileSetHelp},   {"export", kProfileExportHelp}, {"import", kProfileImportHelp},
    };
    // The map lookup doubles as the subcommand check: a missing or unknown subcommand finds
    // nothing and ends in usage, or in the general help for a bare "profile --help".
    const auto help = w.size() >= 2 ? helps.find(w[1]) : helps.end();
    if (help == helps.end()) {
        if (p_.help && w.size() == 1) {
            out_ << kUsage;
            return kExitDone;
        }
        return usage(w.size() < 2 ? "profile needs a subcommand" : "unknown subcommand profile " + w[1], kUsage);
    }
    const std::string_view text = help->second;
    if (p_.help) {
        out_ << text;
        return kExitDone;
    }
    const std::string& sub = w[1];
    // Only list and show read, so --json with any other subcommand is a usage error before
    // anything runs.
    if (p_.json && sub != "list" && sub != "show")
        return usage("--json is for the commands that read", text);

    if (sub == "list")
        return w.size() == 2 ? profileList() : usage("profile list takes no arguments", text);

    // Every subcommand but import takes N as its third word; import takes FILE first, so "profile
    // import a.ini 2" has N at index 3.
    const bool fileFirst = sub == "import";
    const std::size_t numberAt = fileFirst ? 3 : 2;
    // show and apply take three words in all, export and import four, and set at least four, one
    // KEY=VALUE per extra word.
    const std::size_t wanted = sub == "export" || sub == "import" ? 4 : 3;
    if (sub == "set" ? w.size() < 4 : w.size() != wanted)
        return usage("wrong number of arguments", text);
    const auto n = profileNumber(w[numberAt]);
    if (!n)
        return usage("profile number must be 1..5, not " + w[numberAt], text);
    const std::string what = "profile " + std::to_string(*n);

    if (sub == "show")
        return profileShow(*n);
    Error error;
    if (sub == "apply") {
        error = backend().applyProfile(*n);
    } else if (sub == "set") {
        FieldChanges changes;
        for (std::size_t i = 3; i < w.size(); ++i) {
            // The split is at the first '=', so a value may itself hold '=' and may be empty; an
            // empty key is refused. Every pair is checked before the backend gets any of them.
            const std::size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0)
                return usage("expected KEY=VALUE, not " + w[i], text);
            changes.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
        }
        error = backend().setProfileValues(*n, changes);
    } else if (sub == "export") {
        error = backend().exportProfile(*n, absoluteFile(w[3]));
    } else {
        error = backend().importProfile(absoluteFile(w[2]), *n);
    }
    return error ? failed(what, *error) : kExitDone;
}

int Runner::profileList() {
    // status is asked first for the current profile, so the current one can be marked; a failure
    // here ends the command before any profile is read.
    const Answer<Status> status = backend().status();
    if (status.error)
        return failed("profile list", *status.error);
    // The JSON array is gathered in a string and printed only at the end, so a failure on a later
    // profile prints no partial JSON; text lines go out as each profile is read.
    std::string json = "[";
    for (std::int32_t n = kFirstProfile; n <= kLastProfile; ++n) {
        const Answer<ProfileValues> answer = backend().getProfile(n);
        if (answer.error)
            return failed("profile " + std::to_string(n), *answer.error);
        const ProfileValues& v = answer.value;
        const bool current = n == status.value.currentProfile;
        if (p_.json) {
            json += (n > kFirstProfile ? "," : "") + std::string("{\"profile\":") + std::to_string(n) +
                    ",\"current\":" + jsonBool(current) + ",\"values\":" + profileValuesJson(v) + "}";
            continue;
        }
        out_ << n << (current ? "*" : " ") << " ";
        // Buttons are indexed 1..kButtonCount, the same numbers the keys K1..K7 use.
        for (int b = 1; b <= kButtonCount; ++b)
            out_ << (b > 1 ? "," : "") << functionText(v.buttonFunction[b]);
        out_ << "  DPI";
        for (int k = 1; k <= kDpiLevelCount; ++k)
            out_ << " " << stepText(v, k);
        out_ << "  light " << int(v.ledMode) << "  fire " << v.fireTime << " ms\n";
    }
    if (p_.json)
        out_ << json << "]\n";
    return kExitDone;
}

int Runner::profileShow(std::int32_t n) {
    const Answer<ProfileValues> answer = backend().getProfile(n);
    if (answer.error)
        return failed("profile " + std::to_string(n), *answer.error);
    const ProfileValues& v = answer.value;
    if (p_.json) {
        out_ << "{\"profile\":" << n << ",\"values\":" << profileValuesJson(v) << ",\"functions\":{";
        for (int b = 1; b <= kButtonCount; ++b)
            out_ << (b > 1 ? "," : "") << jsonString("K" + std::to_string(b)) << ":"
                 << jsonString(functionText(v.buttonFunction[b]));
        out_ << "}}\n";
        return kExitDone;
    }
    for (const auto& [key, value] : profileFields(v)) {
        std::string line = std::string(key) + "=" + std::to_string(value);
        std::string note;
        // A two-character key starting with K is a button; DPI_SET keys are steps, but the
        // DPI_SET_EN keys also begin with DPI_SET and are left without a note.
        if (key.size() == 2 && key[0] == 'K')
            note = functionText(value);
        else if (key.starts_with("DPI_SET") && !key.starts_with("DPI_SET_EN"))
            note = std::to_string(dpiFigureOfStep(value)) + " DPI";
        else if (key == "FIRE_TIME")
            note = "ms";
        // A line with a note is padded to at least 18 characters and at least two spaces, so
        // "FIRE_TIME=100" (13) becomes 18 wide before "ms", and a 17-character line becomes 19.
        if (!note.empty())
            line.resize(std::max<std::size_t>(line.size() + 2, 18), ' ');
        out_ << line << note << "\n";
    }
    return kExitDone;
}

int Runner::macro() {
    const std::vector<std::string>& w = p_.words;
    static const std::map<std::string, std::string_view> helps{
        {"list", kMacroListHelp}, {"export", kMacroExportHelp}, {"import", kMacroImportHelp}};
    const auto help = w.size() >= 2 ? helps.find(w[1]) : helps.end();
    if (help == helps.end()) {
        if (p_.help && w.size() == 1) {
            out_ << kUsage;
            return kExitDone;
        }
        return usage(w.size() < 2 ? "macro needs a subcommand" : "unknown subcommand macro " + w[1], kUsage);
    }
    const std::string_view text = help->second;
    if (p_.help) {
        out_ << text;
        return kExitDone;
    }
    const std::string& sub = w[1];
    // list is handled before the --json check because it is the only macro subcommand that reads.
    if (sub == "list")
        return w.size() == 2 ? macroList() : usage("macro list takes no arguments", text);
    if (p_.json)
        return usage("--json is for the commands that read", text);
    if (w.size() != 3)
        return usage("wrong number of arguments", text);
    const std::filesystem::path file = absoluteFile(w[2]);
    // Any subcommand other than list that got past the help lookup is export or import, so the
    // else branch is import.
    const Error error = sub == "export" ? backend().exportMacros(file) : backend().importMacros(file);
    return error ? failed("macro " + sub, *error) : kExitDone;
}

int Runner::macroList() {
    const Answer<std::vector<MacroInfo>> answer = backend().listMacros();
    if (answer.error)
        return failed("macro list", *answer.error);
    if (p_.json) {
        out_ << "[";
        for (const MacroInfo& m : answer.value)
            out_ << (m.index > 1 ? "," : "") << "{\"index\":" << m.index << ",\"name\":" << jsonString(m.name)
                 << ",\"events\":" << m.events << ",\"repeat\":" << jsonBool(m.repeat)
                 << ",\"repeatCount\":" << m.repeatCount << "}";
        out_ << "]\n";
        return kExitDone;
    }
    for (const MacroInfo& m : answer.value) {
        // One event is written in the singular; the repeat count is shown only for a macro that
        // repeats.
        out_ << "macro" << m.index << "  " << m.name << "  " << m.events << (m.events == 1 ? " event" : " events");
        if (m.repeat)
            out_ << ", " << m.repeatCount << " times";
        out_ << "\n";
    }
    return kExitDone;
}

int Runner::app() {
    const std::vector<std::string>& w = p_.words;
    static const std::map<std::string, std::string_view> helps{{"list", kAppListHelp},
                                                               {"add", kAppAddHelp},
                                                               {"remove", kAppRemoveHelp},
                                                               {"on", kAppOnHelp},
                                                               {"off", kAppOffHelp}};
    const auto help = w.size() >= 2 ? helps.find(w[1]) : helps.end();
    if (help == helps.end()) {
        if (p_.help && w.size() == 1) {
            out_ << kUsage;
            return kExitDone;
        }
        return usage(w.size() < 2 ? "app needs a subcommand" : "unknown subcommand app " + w[1], kUsage);
    }
    const std::string_view text = help->second;
    if (p_.help) {
        out_ << text;
        return kExitDone;
    }
    const std::string& sub = w[1];
    const std::string what = "app " + sub;
    if (sub == "list")
        return w.size() == 2 ? appList() : usage("app list takes no arguments", text);
    if (p_.json)
        return usage("--json is for the commands that read", text);
    // on and off take no operand and go straight to the backend.
    if (sub == "on" || sub == "off") {
        if (w.size() != 2)
            return usage(what + " takes no arguments", text);
        const Error error = backend().enableAppRules(sub == "on");
        return error ? failed(what, *error) : kExitDone;
    }
    // add needs NAME and N, four words in all; remove needs only NAME, three words.
    if (w.size() != (sub == "add" ? 4u : 3u))
        return usage("wrong number of arguments", text);
    std::optional<std::int32_t> n;
    // n is set only for add, so the dereference further down happens only on the add branch.
    if (sub == "add" && !(n = profileNumber(w[3])))
        return usage("profile number must be 1..5, not " + w[3], text);
    // A name no rule can have reaches neither the driver nor a file.
    if (auto bad = checkAppName(w[2]))
        return failed(what, *bad);
    const Error error = sub == "add" ? backend().addAppRule(w[2], *n) : backend().removeAppRule(w[2]);
    return error ? failed(what, *error) : kExitDone;
}

int Runner::appList() {
    const Answer<AppRulesRead> answer = backend().listAppRules();
    if (answer.error)
        return failed("app list", *answer.error);
    const AppRules& rules = answer.value.rules;
    const std::string& problem = answer.value.problem;
    if (p_.json) {
        out_ << "{\"enabled\":" << jsonBool(rules.enabled) << ",\"rules\":[";
        for (std::size_t i = 0; i < rules.rules.size(); ++i)
            out_ << (i > 0 ? "," : "") << "{\"name\":" << jsonString(rules.rules[i].name)
                 << ",\"profile\":" << rules.rules[i].profile << "}";
        out_ << "]";
        // In JSON the problem is a field of the object; in text it goes to stderr as a note.
        // Either way the command succeeds, as the rules read as empty.
        if (!problem.empty())
            out_ << ",\"problem\":" << jsonString(problem);
        out_ << "}\n";
        return kExitDone;
    }
    out_ << "application rules: " << (rules.enabled ? "on" : "off (kept, not used)") << "\n";
    if (rules.rules.empty())
        out_ << "no rules\n";
    for (const AppRule& rule : rules.rules)
        out_ << "profile " << rule.profile << "  " << rule.name << "\n";
    if (!problem.empty())
        err_ << kCtlName << ": note: " << problem << "; fix or remove the file\n";
    return kExitDone;
}

} // namespace

int runCtl(std::span<const std::string> arguments, const BackendFactory& backend, std::ostream& out, std::ostream& err,
           const BackgroundPlaces& places) {
    const Parsed parsed = parse(arguments);
    // The parsed arguments live in this function, so the Runner's reference to them stays valid
    // while it runs.
    return Runner(parsed, backend, out, err, places).run();
}

} // namespace zeb::ctl
