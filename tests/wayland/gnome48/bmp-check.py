#!/usr/bin/env python3
"""Checks a capture's two BMP files (the screen, and the screen with the pointer drawn in).

usage: bmp-check.py SCREEN.bmp COMPOSITE.bmp WIDTH HEIGHT RRGGBB LEFT TOP ARROW_WIDTH ARROW_HEIGHT

SCREEN.bmp must be WIDTH x HEIGHT and every pixel RRGGBB: the whole screen, which the test
fills with a native window of that colour, and nothing of the program's own window.
COMPOSITE.bmp must be the same picture with the program's white arrow drawn in: the pixels
that differ are all white and span exactly the box ARROW_WIDTH x ARROW_HEIGHT at LEFT, TOP.
Prints what is wrong, one line each, and exits 1; prints the pointer's box and exits 0 when
all is right.
"""
import struct
import sys


def read_bmp(path):
    """The picture as (width, height, rows of 0xRRGGBB values, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path} is no BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        raise ValueError(f"{path}: {bits}-bit, compression {compression} is not read here")
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for row in range(abs(height)):
        start = offset + row * stride
        line = data[start:start + width * step]
        rows.append([line[i + 2] << 16 | line[i + 1] << 8 | line[i] for i in range(0, len(line), step)])
    if height > 0:  # stored bottom-up
        rows.reverse()
    return width, abs(height), rows


def main(argv):
    if len(argv) != 10:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    screen_path, composite_path = argv[1], argv[2]
    width, height, colour = int(argv[3]), int(argv[4]), int(argv[5], 16)
    want = tuple(int(value) for value in argv[6:10])
    problems = []
    screen = read_bmp(screen_path)
    composite = read_bmp(composite_path)
    for name, (w, h, _) in (("the screen", screen), ("the composite", composite)):
        if (w, h) != (width, height):
            problems.append(f"{name} is {w} x {h}, not the whole screen {width} x {height}")
    if problems:
        print("\n".join(problems))
        return 1

    off = [(c, r) for r, row in enumerate(screen[2]) for c, value in enumerate(row) if value != colour]
    if off:
        c, r = off[0]
        problems.append(f"the screen has {len(off)} pixels that are not {colour:06x}, "
                        f"the first at {c}, {r} ({screen[2][r][c]:06x})")

    changed = [(c, r) for r, (a, b) in enumerate(zip(screen[2], composite[2]))
               for c, (p, q) in enumerate(zip(a, b)) if p != q]
    if not changed:
        problems.append("the composite is the screen: no arrow drawn")
    else:
        left, top = min(c for c, _ in changed), min(r for _, r in changed)
        right, bottom = max(c for c, _ in changed), max(r for _, r in changed)
        got = (left, top, right - left + 1, bottom - top + 1)
        if got != want:
            problems.append(f"the arrow is drawn {got[2]} x {got[3]} at {got[0]}, {got[1]}, "
                            f"not {want[2]} x {want[3]} at {want[0]}, {want[1]}")
        not_white = [(c, r) for c, r in changed if composite[2][r][c] != 0xFFFFFF]
        if not_white:
            c, r = not_white[0]
            problems.append(f"{len(not_white)} pixels of the arrow are not white, the first at {c}, {r} "
                            f"({composite[2][r][c]:06x})")
        if not problems:
            print(f"the arrow is drawn {got[2]} x {got[3]} at {got[0]}, {got[1]}")
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
