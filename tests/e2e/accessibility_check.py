#!/usr/bin/python3
"""The running driver as a screen reader and a keyboard-only user meet it, through the real AT-SPI registry.

Reads the tree of each page (role, name, states: printed as a table), presses cells through AT-SPI and
checks the effect where the mouse and the driver's D-Bus status show it, hears the state-change event of a
DPI press on the virtual mouse, and walks the window with keys sent by xdotool.

usage: accessibility_check.py WORK_FOLDER  (the driver runs from WORK_FOLDER, its reports in reports.log)
Prints "exposed/named/actionable/keyboard" counts per window; exits non-zero on the first failure.
"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)  # libatspi 2.46's action names; the calls still work
work = sys.argv[1]
events = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds, until=lambda: False):
    """Runs the event loop (events arrive through it) until `until` holds or the time is up."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def on_event(event):
    try:
        name = event.source.get_name()
    except GLib.Error:
        name = "?"
    events.append((event.type, name, event.detail1))


listener = Atspi.EventListener.new(on_event)
for kind in ("object:state-changed:checked", "object:state-changed:focused", "object:state-changed:selected",
             "focus:", "object:property-change:accessible-name"):
    listener.register(kind)


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == "ZEB_GMouse":
            return a
    return None


def windows():
    a = app()
    return [a.get_child_at_index(i) for i in range(a.get_child_count())] if a else []


def window_named(name):
    for w in windows():
        if w is not None and w.get_name() == name:
            return w
    return None


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def states(node):
    s = node.get_state_set()
    names = []
    for state, label in ((Atspi.StateType.CHECKED, "checked"), (Atspi.StateType.SELECTED, "selected"),
                         (Atspi.StateType.ENABLED, "enabled"), (Atspi.StateType.FOCUSED, "focused")):
        if s.contains(state):
            names.append(label)
    return names


def actions(node):
    iface = node.get_action_iface()
    return [iface.get_action_name(i) for i in range(iface.get_n_actions())] if iface else []


def press(node):
    iface = node.get_action_iface()
    if not iface or iface.get_n_actions() == 0:
        fail("no action on " + node.get_name())
    iface.do_action(0)


def child_named(node, name):
    for c in children(node):
        if c.get_name() == name:
            return c
    fail("no child named %r; there are: %s" % (name, ", ".join(c.get_name() for c in children(node))))


def table(title, node):
    """Prints the tree of a window as a table; returns (exposed, named, actionable)."""
    kids = children(node)
    print("--- %s: %r, %s" % (title, node.get_name(), node.get_role_name()))
    named = actionable = 0
    for c in kids:
        acts = actions(c)
        named += bool(c.get_name())
        actionable += bool(acts)
        print("  %-14s %-34s %-32s %s" % (c.get_role_name(), c.get_name(), " ".join(states(c)), ",".join(acts)))
    return len(kids), named, actionable


def status():
    out = subprocess.run([work + "/zeb-gmouse-ctl", "status", "--json"], capture_output=True, text=True)
    return out.stdout


def reports():
    with open(work + "/reports.log") as f:
        return f.read().splitlines()


def xdo(*args):
    subprocess.run(["xdotool"] + list(args), check=True)


def focused(node):
    for c in children(node):
        if c.get_state_set().contains(Atspi.StateType.FOCUSED):
            return c.get_name()
    return None


counts = {}

if not pump(10, lambda: window_named("KT7 GAMING MOUSE") is not None):
    fail("the main window is not in the AT-SPI tree: %s" % [w.get_name() for w in windows() if w])
main = window_named("KT7 GAMING MOUSE")

# --- Each page's tree.
expected_main = ["Profile 1", "Profile 2", "MAIN", "ADVANCED", "LIGHTING", "Apply", "Cancel", "Import", "Export",
                 "Reset", "English", "Chinese", "Minimize", "Button 1: Left Click", "Button 4: Back",
                 "DPI level 1: 1200", "Use DPI level 1", "Level 1, 3200 DPI", "Wheel: Mode 1"]
counts["main page"] = table("main page", main)
names = [c.get_name() for c in children(main)]
for name in expected_main:
    if name not in names:
        fail("main page lacks %r" % name)
if counts["main page"][0] < 54 or counts["main page"][1] != counts["main page"][0]:
    fail("main page: %s exposed/named" % (counts["main page"],))
if "checked" not in states(child_named(main, "Profile 1")) or "checked" in states(child_named(main, "Profile 2")):
    fail("profile states: %s / %s" % (states(child_named(main, "Profile 1")), states(child_named(main, "Profile 2"))))
if "selected" not in states(child_named(main, "MAIN")):
    fail("the main tab is not selected")

press(child_named(main, "ADVANCED"))
if not pump(5, lambda: "Pointer speed 1" in [c.get_name() for c in children(main)]):
    fail("the advanced page's cells did not appear")
counts["advanced page"] = table("advanced page", main)
for name in ("Macros", "Macro events", "Macro name", "Repeat count", "Record", "New", "Import macros",
             "Scroll lines 10", "Fire interval"):
    if not any(c.get_name().startswith(name) for c in children(main)):
        fail("advanced page lacks %r" % name)

press(child_named(main, "LIGHTING"))
if not pump(5, lambda: any(c.get_name().startswith("Lighting: ") for c in children(main))):
    fail("the lighting page's cells did not appear")
counts["lighting page"] = table("lighting page", main)
mode = [c for c in children(main) if c.get_name().startswith("Lighting: ")][2]
press(mode)
if not pump(5, lambda: "checked" in states(mode)):
    fail("the lighting mode pressed is not checked: %s" % states(mode))

press(child_named(main, "MAIN"))
pump(5, lambda: "Profile 2" in [c.get_name() for c in children(main)] and "selected" in states(child_named(main, "MAIN")))

# --- Presses through AT-SPI do what clicks do: profile 2, a DPI step, a function, Apply.
events.clear()
press(child_named(main, "Profile 2"))
if not pump(5, lambda: '"currentProfile":2' in status()):
    fail("Profile 2 pressed: status %s" % status())
if not pump(3, lambda: any(e[0].startswith("object:state-changed:checked") and e[1] == "Profile 2" and e[2] == 1
                           for e in events)):
    fail("no checked event for Profile 2: %s" % events)

press(child_named(main, "Level 2, 2400 DPI"))
if not pump(5, lambda: "DPI level 2: 2400" in [c.get_name() for c in children(main)]):
    fail("the DPI step did not take: %s" % [c.get_name() for c in children(main)])

before = len(reports())
press(child_named(main, "Button 3: Middle Click"))
popup = None
if not pump(5, lambda: window_named("Function of button 3") is not None):
    fail("the function pop-up is not in the tree: %s" % [w.get_name() for w in windows() if w])
popup = window_named("Function of button 3")
counts["function pop-up"] = table("function pop-up", popup)
press(child_named(popup, "Forward"))
if not pump(5, lambda: "Button 3: Forward" in [c.get_name() for c in children(main)]):
    fail("the function was not chosen")

press(child_named(main, "Apply"))
if not pump(5, lambda: len(reports()) > before and any(r.startswith("07 12 ") for r in reports()[before:])):
    fail("Apply sent nothing: %s" % reports()[before:])
sent = reports()[before:]
# Button 3 (device button 3) now has the function of code 4; level 2 the step 4.
if not any(r.startswith("07 10 03 04 ") for r in sent):
    fail("button 3's function did not reach the mouse: %s" % sent)
if not pump(3, lambda: '"currentProfile":2' in status()):
    fail("after Apply: %s" % status())
print("--- AT-SPI presses: profile 2, a DPI step, a function, Apply reached the mouse (%d reports)" % len(sent))

# --- A DPI press on the virtual mouse is heard. Profile 2 has DPI down on button 6 and DPI up on button 7;
# the first press of the prompted button (6) arms the link.
mouse_window = [w for w in windows() if w is not None and w.get_name() != main.get_name() and
                any(c.get_name() == "Button 7" for c in children(w))]
if not mouse_window:
    fail("the virtual mouse's window is not in the tree")
press(child_named(mouse_window[0], "Button 6"))
pump(5, lambda: '"armed":true' in status())
if '"armed":true' not in status():
    fail("the link did not arm: %s" % status())
level_before = [c.get_name() for c in children(main) if c.get_name().startswith("DPI level") and "checked" in states(c)]
events.clear()
press(child_named(mouse_window[0], "Button 7"))
if not pump(5, lambda: any(e[0].startswith("object:state-changed:checked") and e[1].startswith("DPI level")
                           and e[2] == 1 for e in events)):
    fail("no state-change event after the DPI press: %s (checked before: %s)" % (events, level_before))
print("--- DPI press on the mouse heard: %s" % [e for e in events if e[1].startswith("DPI level")])

# --- The keyboard alone.
main_id = subprocess.run(["xdotool", "search", "--name", "^KT7 GAMING MOUSE$"], capture_output=True,
                         text=True).stdout.split()[0]
xdo("windowfocus", "--sync", main_id)  # no window manager here: the focus is given directly
order = [c.get_name() for c in children(main)]
reached = []
for i in range(len(order)):
    xdo("key", "--window", main_id, "Tab")
    pump(2, lambda: focused(main) == order[i])
    reached.append(focused(main))
if reached != order:
    fail("Tab order %s, the tree's order %s" % (reached, order))
counts["main page"] = counts["main page"] + (len(set(reached)),)

# Arrows inside the profiles, Space chooses.
while focused(main) != "Profile 1":
    xdo("key", "--window", main_id, "Tab")
    pump(1, lambda: False)
xdo("key", "--window", main_id, "Right", "Right")
if not pump(3, lambda: focused(main) == "Profile 3"):
    fail("arrows: the focus is on %r" % focused(main))
xdo("key", "--window", main_id, "space")
if not pump(5, lambda: '"currentProfile":3' in status()):
    fail("Space on Profile 3: %s" % status())

# Enter on a function cell opens the pop-up on its function; Escape closes it with the focus back.
while not (focused(main) or "").startswith("Button 2:"):
    xdo("key", "--window", main_id, "Tab")
    pump(1, lambda: False)
cell = focused(main)
xdo("key", "--window", main_id, "Return")
if not pump(5, lambda: window_named("Function of button 2") is not None):
    fail("Enter did not open the pop-up")
popup = window_named("Function of button 2")
pump(3, lambda: focused(popup) is not None)
current = focused(popup)
xdo("key", "Escape")
if not pump(5, lambda: window_named("Function of button 2") is None):
    fail("Escape did not close the pop-up")
if not pump(3, lambda: focused(main) == cell):
    fail("after Escape the focus is on %r, not %r" % (focused(main), cell))
print("--- keyboard: Tab reached %d cells in order, arrows, Space, Enter, Escape (pop-up focus on %r)"
      % (len(set(reached)), current))

print("--- counts (exposed, named, actionable[, reached by Tab])")
for window, c in counts.items():
    print("  %-15s %s" % (window, c))
