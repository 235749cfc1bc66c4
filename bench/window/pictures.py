#!/usr/bin/env python3
"""Pictures for a benchmark vault: one photo-sized PNG (1600 x 1200, gradients
and a pattern, colourful enough to be told from the interface on a
screenshot), hard-linked under every path that a note's image lines name and
that does not exist yet. Paths leaving the vault are skipped.
Usage: pictures.py VAULT SCRATCH_FOLDER
Prints the number of notes that name a picture and the number of files made."""
import os
import re
import struct
import sys
import urllib.parse
import zlib

IMAGE = re.compile(r"^!\[[^\]]*\]\(([^)\s]+)\)\s*$", re.M)


def photo_png(width=1600, height=1200):
    rows = bytearray()
    for y in range(height):
        g = y * 255 // height
        row = bytearray(1 + 3 * width)
        row[1::3] = bytes(x * 255 // width for x in range(width))
        row[2::3] = bytes((g,)) * width
        row[3::3] = bytes(((x ^ y) & 0xFF) for x in range(width))
        rows += row
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + chunk(b"IEND", b""))


def main():
    vault, scratch = os.path.realpath(sys.argv[1]), sys.argv[2]
    master = os.path.join(scratch, "foto.png")
    if not os.path.exists(master):
        with open(master + ".part", "wb") as f:
            f.write(photo_png())
        os.replace(master + ".part", master)
    notes = made = 0
    for folder, dirs, files in os.walk(vault):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if not name.endswith(".md"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                targets = IMAGE.findall(f.read())
            if targets:
                notes += 1
            for t in targets:
                p = os.path.realpath(os.path.join(folder, urllib.parse.unquote(t)))
                if not p.startswith(vault + os.sep) or os.path.exists(p):
                    continue
                os.makedirs(os.path.dirname(p), exist_ok=True)
                os.link(master, p)
                made += 1
    print(notes, made)


if __name__ == "__main__":
    main()
