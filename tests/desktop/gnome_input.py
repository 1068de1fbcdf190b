#!/usr/bin/python3
# The pointer of a headless GNOME Shell session, for a test: one virtual pointer of mutter's remote-desktop
# service (org.gnome.Mutter.RemoteDesktop on the session bus) that lives as long as this program. It clicks
# where its standard input asks and answers "ok" on standard output after each line.
#
# usage: gnome_input.py WIDTH HEIGHT      (the screen's size); input lines: "move X Y", "click" (the left
#                                          button where the pointer is), "keys K1 K2 ..." (the keys named
#                                          pressed in that order and released in the other, e.g. "keys Alt_L
#                                          Escape")
#
# One pointer for the whole test, there before the program under test starts, as a user's mouse is: a
# headless gnome-shell has no input device of its own, and a session's virtual pointer goes with the session.
#
# Mutter stamps the events itself with the present time (gnome-shell 43 aborts on pointer events stamped in
# the future). The pointer has no absolute position without a screen-cast stream: each click pushes it into
# the bottom-right corner and moves it from there. Not the top-left corner: that is GNOME's hot corner,
# where the pointer opens the overview over every window.
import sys
import time

from gi.repository import Gio, GLib

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
BTN_LEFT = 0x110
KEYSYMS = {"Alt_L": 0xFFE9, "Escape": 0xFF1B, "Tab": 0xFF09}

if len(sys.argv) != 3:
    sys.exit("usage: gnome_input.py WIDTH HEIGHT")
width, height = float(sys.argv[1]), float(sys.argv[2])
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args=None, reply=None):
    return bus.call_sync(SERVICE, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def move(dx, dy):
    call(session, SESSION, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))


def key(keysym, pressed):
    call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))


def button(pressed):
    call(session, SESSION, "NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, pressed)))


session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", None, "(o)").unpack()[0]
call(session, SESSION, "Start")
move(10 * width, 10 * height)  # makes the pointer; it rests in the bottom-right corner
time.sleep(0.5)  # XWayland takes the new pointer of the seat in
print("ok", flush=True)
for line in sys.stdin:
    words = line.split()
    if len(words) == 3 and words[0] == "move":
        x, y = float(words[1]), float(words[2])
        move(10 * width, 10 * height)
        move(x - (width - 1), y - (height - 1) - 1)
        time.sleep(0.05)
        move(0, 1)  # a step inside the window after the jump into it: the move it follows
    elif words == ["click"]:
        button(True)
        time.sleep(0.05)
        button(False)
    elif len(words) > 1 and words[0] == "keys" and all(name in KEYSYMS for name in words[1:]):
        for name in words[1:]:
            key(KEYSYMS[name], True)
            time.sleep(0.02)
        for name in reversed(words[1:]):
            key(KEYSYMS[name], False)
            time.sleep(0.02)
    else:
        sys.exit(f"gnome_input.py: cannot do {line.strip()!r}")
    print("ok", flush=True)
try:
    call(session, SESSION, "Stop")
except GLib.Error:
    pass  # the session bus went first: the session is gone with it
