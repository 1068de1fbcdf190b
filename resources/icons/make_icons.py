#!/usr/bin/env python3
"""Draws the program's icon, a gaming mouse seen from above, as SVG and as PNGs of the usual sizes.

The shapes are defined once on a 256-unit canvas; the PNGs are rasterised here with 4x4 supersampling,
so no drawing program is needed. Run it from this folder after changing the shapes, and commit the output.
"""
import math
import struct
import zlib

BODY = (0x30, 0x34, 0x3C)
ACCENT = (0xE3, 0x26, 0x2F)
CX, CY, RX, RY = 128.0, 132.0, 72.0, 104.0  # body ellipse
BORDER = 9.0                               # width of the accent rim
SPLIT_Y = 116.0                            # where the buttons end
LINE = 3.0                                 # half width of the button lines
WHEEL = (128.0, 76.0, 9.0, 20.0)           # centre and half size of the wheel
WHEEL_GAP = 5.0


def ellipse_distance(x, y):
    """Approximate signed distance to the body outline (negative inside)."""
    k = math.hypot((x - CX) / RX, (y - CY) / RY)
    return (k - 1.0) * min(RX, RY)


def wheel_distance(x, y):
    wx, wy, hx, hy = WHEEL
    r = hx
    qx = abs(x - wx) - (hx - r)
    qy = abs(y - wy) - (hy - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def colour_at(x, y):
    d = ellipse_distance(x, y)
    if d > 0:
        return None
    if d > -BORDER:
        return ACCENT
    w = wheel_distance(x, y)
    if w <= 0:
        return ACCENT
    if w < WHEEL_GAP:
        return BODY
    if y < SPLIT_Y and abs(x - CX) < LINE:
        return ACCENT
    if abs(y - SPLIT_Y) < LINE:
        return ACCENT
    return BODY


def png(size):
    scale = 256.0 / size
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(4):
                for sx in range(4):
                    c = colour_at((px + (sx + 0.5) / 4) * scale, (py + (sy + 0.5) / 4) * scale)
                    if c:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row += bytes([round(r / a), round(g / a), round(b / a), round(a * 255 / 16)])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def svg():
    hex_ = lambda c: "#%02x%02x%02x" % c
    wx, wy, hx, hy = WHEEL
    inner_rx, inner_ry = RX - BORDER / 2, RY - BORDER / 2
    # Where the vertical line meets the inside of the rim.
    top = CY - (RY - BORDER)
    half = (RX - BORDER) * math.sqrt(max(0.0, 1 - ((SPLIT_Y - CY) / (RY - BORDER)) ** 2))
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <ellipse cx="{CX:g}" cy="{CY:g}" rx="{inner_rx:g}" ry="{inner_ry:g}" fill="{hex_(BODY)}" stroke="{hex_(ACCENT)}" stroke-width="{BORDER:g}"/>
  <line x1="{CX:g}" y1="{top:g}" x2="{CX:g}" y2="{SPLIT_Y:g}" stroke="{hex_(ACCENT)}" stroke-width="{2 * LINE:g}"/>
  <line x1="{CX - half:.2f}" y1="{SPLIT_Y:g}" x2="{CX + half:.2f}" y2="{SPLIT_Y:g}" stroke="{hex_(ACCENT)}" stroke-width="{2 * LINE:g}"/>
  <rect x="{wx - hx - WHEEL_GAP:g}" y="{wy - hy - WHEEL_GAP:g}" width="{2 * (hx + WHEEL_GAP):g}" height="{2 * (hy + WHEEL_GAP):g}" rx="{hx + WHEEL_GAP:g}" fill="{hex_(BODY)}"/>
  <rect x="{wx - hx:g}" y="{wy - hy:g}" width="{2 * hx:g}" height="{2 * hy:g}" rx="{hx:g}" fill="{hex_(ACCENT)}"/>
</svg>
"""


if __name__ == "__main__":
    with open("zeb-gmouse.svg", "w") as f:
        f.write(svg())
    for size in (32, 48, 128, 256):
        with open(f"zeb-gmouse-{size}.png", "wb") as f:
            f.write(png(size))
