#!/usr/bin/python3
# A native Wayland window (GTK 3 on GDK's Wayland backend, never XWayland) whose app id, which KWin takes
# as the window's resource class, is APP_ID. It stays open until it is killed.
#
# usage: wayland_app.py APP_ID
import os
import sys

os.environ["NO_AT_BRIDGE"] = "1"  # no accessibility bus for a window nobody reads
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk

app_id = sys.argv[1]
Gdk.set_allowed_backends("wayland")
GLib.set_prgname(app_id)  # GTK names its toplevels' app id after the program
window = Gtk.Window(title=app_id)
window.set_default_size(320, 200)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
