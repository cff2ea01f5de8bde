# Checks on the binary PPM frames that velmorix-wlr-screencopy writes, sourced by the part of
# the sway scripts that runs inside the session. Colours are RRGGBB; boxes are X0 Y0 X1 Y1,
# inclusive. Each is a command that succeeds or fails (for check-helpers.sh's check).
# shellcheck shell=bash

# Runs the checking program on FILE with the rest as its arguments.
_ppm_check() { # what, file, args...
  /usr/bin/python3 - "$@" <<'EOF'
import sys
what, path, colour = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
x0, y0, x1, y1 = (int(v) for v in sys.argv[4:8])
data = open(path, "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width, height = (int(v) for v in size.split())
assert magic == b"P6" and depth == b"255" and len(pixels) == width * height * 3
def pixel(x, y):
    return pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
if what == "pixel":
    ok = pixel(x0, y0) == colour
elif what == "differs-in":
    ok = any(pixel(x, y) != colour for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))
else:  # only-outside: every pixel outside the box has the colour (an empty box: 0 0 0 0 -> one pixel)
    row = colour * width
    ok = True
    for y in range(height):
        line = pixels[y * width * 3:(y + 1) * width * 3]
        if line == row:
            continue
        if not (y0 <= y <= y1) or line[:x0 * 3] != row[:x0 * 3] or line[(x1 + 1) * 3:] != row[(x1 + 1) * 3:]:
            ok = False
            break
sys.exit(0 if ok else 1)
EOF
}
ppm_pixel_is() { _ppm_check pixel "$1" "$4" "$2" "$3" "$2" "$3"; }         # file x y colour
ppm_differs_from_colour_in() { _ppm_check differs-in "$@"; }              # file colour box
ppm_only_colour_outside() { _ppm_check only-outside "$@"; }                # file colour box
# Exported: a check may combine them in `bash -c`.
export -f _ppm_check ppm_pixel_is ppm_differs_from_colour_in ppm_only_colour_outside
