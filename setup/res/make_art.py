#!/usr/bin/env python3
"""Writes Setup's logo (1600 x 640, 8-bit RGBA PNG) and its application icon
(32 x 32, 16 colours). Run once; both outputs are kept beside this script."""
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def logo_pixel(x, y, w, h):
    # A dark band with a lighter wave line through it; edges fade out.
    base = (24 + 40 * y // h, 48 + 60 * y // h, 96 + 80 * y // h)
    wave_y = h // 2 + int((h // 5) * ((x % 400) / 200 - 1) ** 2) - h // 10
    if abs(y - wave_y) < 10 or (x // 80) % 4 == 0 and abs(y - h // 2) < 4:
        base = (230, 240, 250)
    edge = min(x, w - 1 - x, y, h - 1 - y)
    alpha = 255 if edge >= 16 else 16 * edge
    return bytes(base) + bytes([alpha])


def write_logo(path, w=1600, h=640):
    rows = []
    previous = None
    for y in range(h):
        row = b"".join(logo_pixel(x, y, w, h) for x in range(w))
        if previous is None:
            rows.append(b"\x00" + row)
        else:  # "Up" filter: most rows repeat the one above
            rows.append(b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous)))
        previous = row
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def write_icon(path):
    palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
               (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
               (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    pixels = []
    for y in range(32):  # bottom-up rows
        for x in range(32):
            d2 = (x - 15.5) ** 2 + (y - 15.5) ** 2
            pixels.append(15 if d2 < 36 else 12 if d2 < 144 else 4 if d2 < 240 else 0)
    xor = bytes((pixels[i] << 4) | pixels[i + 1] for i in range(0, 1024, 2))
    mask = bytearray()
    for y in range(32):
        bits = 0
        for x in range(32):
            if (x - 15.5) ** 2 + (y - 15.5) ** 2 >= 240:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    image = header + pal + xor + bytes(mask)
    icondir = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22)
    path.write_bytes(icondir + image)


if __name__ == "__main__":
    write_logo(HERE / "logo.png")
    write_icon(HERE / "Setup.ico")
    sys.exit(0)
