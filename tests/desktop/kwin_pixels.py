#!/usr/bin/python3
# Takes a picture of KWin's screen through its screenshot service (org.kde.KWin.ScreenShot2, which a KWin
# started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 serves to any caller on its session bus) and prints
# the colour of each point asked for as rrggbb, one a line; with --save FILE the picture also goes to FILE
# as PPM, for a failure's report. What KWin composes is what a user sees, cut corners included, which no
# X screenshot of its XWayland shows.
#
# usage: kwin_pixels.py [--save FILE.ppm] X,Y...
import os
import sys

from gi.repository import Gio, GLib

args = sys.argv[1:]
save = None
if args[:1] == ["--save"]:
    save, args = args[1], args[2:]
points = [tuple(int(v) for v in a.split(",")) for a in args]

bus = Gio.DBusConnection.new_for_address_sync(
    os.environ["DBUS_SESSION_BUS_ADDRESS"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
index = fds.append(write_end)
os.close(write_end)
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveScreen",
    GLib.Variant("(a{sv}h)", ({}, index)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
del fds  # KWin holds the only write end now: the pipe ends when it has written the picture
info = reply.unpack()[0]
chunks = []
while True:
    chunk = os.read(read_end, 1 << 20)
    if not chunk:
        break
    chunks.append(chunk)
data = b"".join(chunks)
width, height, stride = info["width"], info["height"], info["stride"]
# QImage::Format_RGB32 / ARGB32(_Premultiplied): one little-endian 0xAARRGGBB word a pixel
if info["format"] not in (4, 5, 6) or len(data) < stride * height:
    sys.exit(f"kwin_pixels: unexpected picture {info}, {len(data)} bytes")


def pixel(x, y):
    o = y * stride + x * 4
    return data[o + 2], data[o + 1], data[o]


if save:
    with open(save, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(bytes(c for y in range(height) for x in range(width) for c in pixel(x, y)))
for x, y in points:
    if not (0 <= x < width and 0 <= y < height):
        sys.exit(f"kwin_pixels: {x},{y} is off the {width}x{height} screen")
    print("%02x%02x%02x" % pixel(x, y))
