#!/usr/bin/env python3
"""Reads the screenshots of the memory benchmark (binary PPM, as xshot writes
them without a rectangle).
  screen.py thumbs FILE X0 X1 Y0 Y1   the thumbnails lying wholly inside the
                                      rectangle: one line "X Y" (their middle) each
  screen.py hash FILE X0 X1 Y0 Y1     a checksum of the rectangle's pixels"""
import sys
import zlib


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6"
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def colourful(px, w, x, y):
    i = (y * w + x) * 3
    r, g, b = px[i], px[i + 1], px[i + 2]
    return max(r, g, b) - min(r, g, b) > 50


def main():
    mode, path = sys.argv[1], sys.argv[2]
    x0, x1, y0, y1 = (int(v) for v in sys.argv[3:7])
    w, h, px = read_ppm(path)
    x1, y1 = min(x1, w), min(y1, h)
    if mode == "hash":
        rows = b"".join(px[(y * w + x0) * 3:(y * w + x1) * 3] for y in range(y0, y1))
        print(zlib.crc32(rows))
    elif mode == "thumbs":
        # A thumbnail: a stack of at least 80 rows in each of which at least 60
        # pixels are colourful (it is 124 pixels wide; text and marks are
        # grey or narrower). Its middle is clicked.
        def run_start(y):
            xs = [x for x in range(x0, x1) if colourful(px, w, x, y)]
            return (xs[0] + xs[-1]) // 2 - 60 if len(xs) >= 60 else None
        top, left = None, None
        for y in range(y0, y1 + 1):
            start = run_start(y) if y < y1 else None
            if start is not None:
                if top is None:
                    top, left = y, start
            elif top is not None:
                if y - top >= 80 and top > y0:
                    print(left + 60, (top + y) // 2)
                top = None


if __name__ == "__main__":
    main()
