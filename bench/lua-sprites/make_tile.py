#!/usr/bin/env python3
"""Writes img/tile.png: the 32 x 32 tile of the Lua sprite workload (red = x / 31, green = y / 31,
blue 0.5, opaque). Usage: make_tile.py FOLDER"""
import os, struct, sys, zlib
folder = sys.argv[1] if len(sys.argv) > 1 else "."
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
raw = b"".join(b"\x00" + bytes(v for x in range(32) for v in (round(x * 255 / 31), round(y * 255 / 31), 128, 255))
               for y in range(32))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
os.makedirs(os.path.join(folder, "img"), exist_ok=True)
with open(os.path.join(folder, "img", "tile.png"), "wb") as f:
    f.write(png)
