#!/usr/bin/env python3
"""Writes the fuzz targets' seeds (seeds/<target>/<name>): small real files and edge cases, in
the layouts the targets read (FuzzInput.h for the structured ones). Run it again after changing
a seed here; the seeds are kept in the tree."""
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, 'seeds')


def u8(v): return struct.pack('<B', v & 0xFF)
def i8(v): return struct.pack('<b', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def i32(v): return struct.pack('<i', v)
def i64(v): return struct.pack('<q', v)
def f64(v): return struct.pack('<d', v)
def text(s):
    b = s.encode() if isinstance(s, str) else s
    return u8(len(b)) + b


def write(target, name, data):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---- clipboard DIBs ---------------------------------------------------------------------------

def dib(width, height, bits, rows, compression=0, masks=(), palette=(), header_size=40, colours_used=0):
    """A CF_DIB: the header, the masks (inside a larger header or after a 40-byte one), the
    palette, the rows in file order, each padded to four bytes."""
    head = u32(header_size) + i32(width) + i32(height) + u16(1) + u16(bits) + u32(compression)
    head += u32(0) + u32(2835) + u32(2835) + u32(colours_used) + u32(0)
    head += b''.join(u32(m) for m in masks)
    head = head.ljust(header_size, b'\0') if header_size > 40 else head
    stride = (width * bits + 31) // 32 * 4
    return head + b''.join(u32(c) for c in palette) + b''.join(r.ljust(stride, b'\0') for r in rows)


def clipboard_dibs():
    bgr = lambda *c: b''.join(bytes((b, g, r)) for r, g, b in c)
    bgrx = lambda *c: b''.join(bytes((b, g, r, 0)) for r, g, b in c)
    red, green, blue, white = (200, 10, 20), (30, 220, 40), (50, 60, 230), (255, 255, 255)
    write('clipboard_dib', '24bit-bottom-up-padded', dib(3, 2, 24, [bgr(red, green, blue), bgr(white, red, green)]))
    write('clipboard_dib', '24bit-stride-larger-than-width', dib(5, 2, 24, [bgr(*[red] * 5), bgr(*[blue] * 5)]))
    write('clipboard_dib', '32bit-top-down', dib(2, -2, 32, [bgrx(red, green), bgrx(blue, white)]))
    write('clipboard_dib', '32bit-masks-after-header',
          dib(2, 2, 32, [bgrx(red, green), bgrx(blue, white)], 3, (0xFF0000, 0x00FF00, 0x0000FF)))
    write('clipboard_dib', '32bit-masks-swapped', dib(1, 1, 32, [bgrx(blue)], 3, (0x0000FF, 0x00FF00, 0xFF0000)))
    write('clipboard_dib', '32bit-10-10-10-masks', dib(1, 1, 32, [u32(0x3FFFFFFF)], 3, (0x3FF00000, 0x000FFC00, 0x3FF)))
    write('clipboard_dib', '32bit-alpha-masks', dib(1, 1, 32, [bgrx(green)], 6, (0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
    write('clipboard_dib', '32bit-v5-header-masks-inside-top-down',
          dib(2, -1, 32, [bgrx(green, red)], 3, (0xFF0000, 0x00FF00, 0x0000FF), header_size=124))
    write('clipboard_dib', '16bit-565-masks', dib(2, -1, 16, [u16(0xF800) + u16(0x07FF)], 3, (0xF800, 0x07E0, 0x1F)))
    write('clipboard_dib', '16bit-555', dib(2, 1, 16, [u16(0x7C00) + u16(0x001F)]))
    write('clipboard_dib', '8bit-palette', dib(3, 1, 8, [bytes((2, 1, 0))], palette=(0, 0xC80A14, 0x1EDC28), colours_used=3))
    write('clipboard_dib', '8bit-short-palette-index-beyond', dib(2, 1, 8, [bytes((0, 7))], palette=(0xFFFFFF,), colours_used=1))
    write('clipboard_dib', '4bit-palette', dib(3, 1, 4, [bytes((0x12, 0))], palette=(0, 0xFFFFFF, 0x808080), colours_used=3))
    write('clipboard_dib', '1bit-palette', dib(9, 1, 1, [bytes((0xA0, 0x80))], palette=(0, 0xFFFFFF)))
    write('clipboard_dib', '8bit-rle-refused', dib(2, 1, 8, [bytes((2, 1, 0, 1))], 1, palette=(0, 0), colours_used=2))
    write('clipboard_dib', 'cut-short', dib(3, 2, 24, [bgr(red, green, blue), bgr(white, red, green)])[:-1])


# ---- icon files -------------------------------------------------------------------------------

def png(width, height, rgba):
    """A PNG of one colour, RGBA, 8 bits a channel."""
    def chunk(kind, data):
        return u32be(len(data)) + kind + data + u32be(zlib.crc32(kind + data) & 0xFFFFFFFF)
    u32be = lambda v: struct.pack('>I', v)
    raw = b''.join(b'\0' + bytes(rgba) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', u32be(width) + u32be(height) + bytes((8, 6, 0, 0, 0))) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bmp_entry(width, height, bits):
    """An icon's bitmap picture: the header (height counting the mask), colour rows, mask rows."""
    colour_row = (width * bits + 31) // 32 * 4
    mask_row = (width + 31) // 32 * 4
    head = u32(40) + i32(width) + i32(height * 2) + u16(1) + u16(bits) + u32(0) + u32((colour_row + mask_row) * height)
    head += u32(0) * 4
    return head + b'\x40' * colour_row * height + b'\0' * mask_row * height


def icon_file(pictures, kind=1):
    """An .ico (kind 1) or .cur (kind 2): the directory, then each picture's bytes."""
    out = u16(0) + u16(kind) + u16(len(pictures))
    offset = 6 + 16 * len(pictures)
    for width, height, bits, data in pictures:
        out += u8(width % 256) + u8(height % 256) + u8(0) + u8(0) + u16(1) + u16(bits) + u32(len(data)) + u32(offset)
        offset += len(data)
    return out + b''.join(p[3] for p in pictures)


def icon_files():
    small = (16, 16, 32, bmp_entry(16, 16, 32))
    write('icon_file', 'two-bitmaps', icon_file([small, (32, 32, 24, bmp_entry(32, 32, 24))]))
    write('icon_file', '256-png-compressed', icon_file([small, (256, 256, 32, png(256, 256, (30, 60, 200, 255)))]))
    write('icon_file', 'equal-sizes-more-bits', icon_file([(32, 32, 8, bmp_entry(32, 32, 8)), (32, 32, 32, bmp_entry(32, 32, 32))]))
    write('icon_file', 'cursor-file', icon_file([small], kind=2))
    write('icon_file', 'empty-directory', icon_file([]))
    write('icon_file', 'picture-beyond-end', icon_file([small])[:-1])


# ---- settings files ---------------------------------------------------------------------------

def settings_lines():
    # The first byte: 1 for a whole file, 0 for a file's end (more before it).
    long = ''.join(chr(ord('a') + i % 26) for i in range(300))
    for name, whole, content in [
            ('scale', 1, b'125'), ('scale-line-break', 1, b'125\n'), ('two-lines', 1, b'125\n200\n'),
            ('300-characters', 1, long.encode() + b'\n'), ('zero-byte', 1, b'12\x005'),
            ('crlf', 1, b'\r\n100\r\n'), ('colour', 1, b'ff'), ('empty', 1, b''),
            ('end-of-big-file', 0, b'\0\0\0\n175'), ('end-without-line-break', 0, b'\0' * 40)]:
        write('settings_line', name, u8(whole) + content)


# ---- KWin's raw picture -----------------------------------------------------------------------

RGB32, ARGB32, ARGB32_PRE, RGB16, RGB888, RGBX8888, INDEXED8, GRAY8, RGBA64, RGB30, RGB666 = 4, 5, 6, 7, 13, 16, 3, 24, 26, 21, 9


def raw_picture(width, height, stride, image_format, pixels, kind=1):
    """The reply (type raw; width, height, stride, format each as u, or as `kind` says), then the
    pipe's bytes."""
    field = {1: u32, 2: i32, 3: i64}[kind]
    return (u8(1) + u8(kind) + field(width) + u8(kind) + field(height) + u8(kind) + field(stride) +
            u8(kind) + field(image_format) + pixels)


def kwin_raw_pictures():
    write('kwin_raw_picture', 'rgb32', raw_picture(4, 2, 16, RGB32, bytes(range(32))))
    write('kwin_raw_picture', 'rgb32-stride-larger-than-width', raw_picture(3, 2, 16, RGB32, bytes(range(32))))
    write('kwin_raw_picture', 'rgb32-stride-not-whole-words', raw_picture(3, 2, 13, RGB32, bytes(range(26))))
    write('kwin_raw_picture', 'argb32-premultiplied', raw_picture(2, 2, 8, ARGB32_PRE, bytes(range(16))))
    write('kwin_raw_picture', 'rgb888-odd-stride', raw_picture(5, 2, 17, RGB888, bytes(range(34))))
    write('kwin_raw_picture', 'rgbx8888', raw_picture(2, 1, 8, RGBX8888, bytes(range(8))))
    write('kwin_raw_picture', 'rgb16', raw_picture(3, 1, 6, RGB16, bytes(range(6))))
    write('kwin_raw_picture', 'indexed8-without-colours', raw_picture(4, 1, 4, INDEXED8, bytes((0, 1, 2, 255))))
    write('kwin_raw_picture', 'grayscale8', raw_picture(4, 1, 4, GRAY8, bytes((0, 1, 2, 255))))
    write('kwin_raw_picture', 'rgba64', raw_picture(1, 1, 8, RGBA64, bytes(range(8))))
    write('kwin_raw_picture', 'rgb30', raw_picture(2, 1, 8, RGB30, bytes(range(8))))
    write('kwin_raw_picture', 'rgb666-colour-bits-fewer-than-stored', raw_picture(3, 2, 9, RGB666, bytes(range(18))))
    write('kwin_raw_picture', 'signed-fields', raw_picture(2, 1, 8, RGB32, bytes(range(8)), kind=2))
    write('kwin_raw_picture', 'pipe-cut-short', raw_picture(4, 2, 16, RGB32, bytes(range(31))))
    texts = u8(1) + b''.join(u8(4) + text(v) for v in ('2', '1', '8', '4'))
    write('kwin_raw_picture', 'fields-as-texts', texts + bytes(8))


# ---- PipeWire ---------------------------------------------------------------------------------

BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR = 8, 12, 7, 11, 9, 13, 10, 14  # enum spa_video_format


def frame(video_format, width, height, offset, size, stride, left, top, block):
    return u32(video_format) + u32(width) + u32(height) + u32(offset) + u32(size) + i32(stride) + i8(left) + i8(top) + block


def pipewire_frames():
    write('pipewire_frame', 'bgrx', frame(BGRx, 4, 2, 0, 32, 16, 0, 0, bytes(range(32))))
    write('pipewire_frame', 'stride-larger-than-width', frame(BGRA, 3, 2, 0, 32, 16, 5, 3, bytes(range(32))))
    write('pipewire_frame', 'stride-zero-means-packed', frame(RGBA, 2, 2, 0, 16, 0, 0, 0, bytes(range(16))))
    write('pipewire_frame', 'offset-into-block', frame(xBGR, 2, 1, 8, 8, 8, -1, 0, bytes(range(16))))
    write('pipewire_frame', 'offset-wraps', frame(ARGB, 2, 1, 24, 8, 8, 0, 0, bytes(range(16))))
    write('pipewire_frame', 'last-row-cut-short', frame(RGBx, 2, 2, 0, 15, 8, 0, 0, bytes(range(16))))
    write('pipewire_frame', 'partly-off-screen', frame(xRGB, 4, 4, 0, 64, 16, 38, 28, bytes(range(64))))
    write('pipewire_frame', 'unknown-format', frame(2, 2, 1, 0, 8, 8, 0, 0, bytes(8)))


def cursor(id_, x, y, hot_x, hot_y, bitmap_offset, bitmap=b''):
    return u32(id_) + u32(0) + i32(x) + i32(y) + i32(hot_x) + i32(hot_y) + u32(bitmap_offset) + bitmap


def bitmap(video_format, width, height, stride, offset, pixels):
    return u32(video_format) + u32(width) + u32(height) + i32(stride) + u32(offset) + pixels


def pipewire_cursors():
    two_by_two = bytes((255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 10, 20, 30, 40))
    write('pipewire_cursor', 'rgba-picture', cursor(1, 100, 50, 2, 3, 28, bitmap(RGBA, 2, 2, 8, 20, two_by_two)))
    write('pipewire_cursor', 'bgra-stride-larger-than-width',
          cursor(1, 5, 5, 0, 0, 28, bitmap(BGRA, 1, 2, 8, 20, two_by_two)))
    write('pipewire_cursor', 'position-only', cursor(1, -10, 20, 0, 0, 0))
    write('pipewire_cursor', 'no-new-picture', cursor(1, 3, 4, 0, 0, 28, bitmap(0, 0, 0, 0, 0, b'')))
    write('pipewire_cursor', 'invisible', cursor(1, 3, 4, 0, 0, 28, bitmap(RGBA, 0, 0, 0, 0, b'')))
    write('pipewire_cursor', 'off-the-monitor', cursor(0, 0, 0, 0, 0, 0))
    write('pipewire_cursor', 'picture-cut-short', cursor(1, 1, 1, 0, 0, 28, bitmap(RGBA, 2, 2, 8, 20, two_by_two[:-1])))


# ---- mutter's monitors ------------------------------------------------------------------------

def monitors(logical, *each):
    """The layout mode (1: logical), then each logical monitor: x, y, scale, transform, and its
    connectors with their current modes."""
    out = u8(logical) + u8(len(each))
    for x, y, scale, transform, outputs in each:
        out += i32(x) + i32(y) + f64(scale) + u32(transform) + u8(len(outputs))
        out += b''.join(text(name) + i32(w) + i32(h) for name, w, h in outputs)
    return out


def monitor_layouts():
    write('monitor_layout', 'one', monitors(1, (0, 0, 1.0, 0, [('Virtual-1', 1920, 1080)])))
    write('monitor_layout', 'two-scaled-side-by-side',
          monitors(1, (0, 0, 2.0, 0, [('DP-1', 3840, 2160)]), (1920, 0, 1.0, 0, [('HDMI-1', 1920, 1080)])))
    write('monitor_layout', 'rotated-left-of-origin',
          monitors(1, (-1080, -200, 1.0, 1, [('DP-2', 1920, 1080)]), (0, 0, 1.0, 0, [('eDP-1', 2560, 1440)])))
    write('monitor_layout', 'mirrored', monitors(1, (0, 0, 1.0, 0, [('DP-1', 1920, 1080), ('DP-2', 1920, 1080)])))
    write('monitor_layout', 'physical-mode-fractional-scale',
          monitors(0, (0, 0, 1.5, 0, [('eDP-1', 2880, 1800)]), (2880, 0, 1.0, 6, [('DP-1', 1920, 1080)])))
    write('monitor_layout', 'no-current-mode', monitors(1, (0, 0, 1.0, 0, [('DP-1', 0, 0)])))


# ---- the user's configuration -----------------------------------------------------------------

OURS = 'io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture'


def kwinrcs():
    write('kwinrc', 'plasma', b'[$Version]\nupdate_info=kwin.upd:replace-scalein-with-scale\n\n[Desktops]\nId_1=abc\n'
          b'Number=1\nRows=1\n\n# the user\'s note\n[Effect-overview]\nBorderActivate=9\n\n[Tiling]\npadding=4\n')
    write('kwinrc', 'file-locked', b'[$i]\n[Desktops]\nNumber=2\n')
    write('kwinrc', 'group-locked', b'[ModifierOnlyShortcuts][$i]\nMeta=org.kde.plasmashell\n')
    write('kwinrc', 'locked-groups-and-comments',
          b'# kwinrc\n[Windows][$i]\nFocusPolicy=ClickToFocus\n\n; not a comment for KConfig\n[Compositing]\nBackend=OpenGL\n')
    write('kwinrc', 'users-alt', b'[ModifierOnlyShortcuts]\nAlt=\nMeta=org.kde.kglobalaccel,/component/kwin,,invokeShortcut,Overview\n')
    write('kwinrc', 'ours', ('[Desktops]\nNumber=1\n\n[ModifierOnlyShortcuts]\nAlt=' + OURS + '\n').encode())
    write('kwinrc', 'ours-twice-crlf', ('[ModifierOnlyShortcuts]\r\nAlt=' + OURS + '\r\n\r\n[ModifierOnlyShortcuts]\r\nAlt=' + OURS + '\r\n').encode())
    write('kwinrc', 'crlf-no-final-line-end', b'[Desktops]\r\nNumber=1\r\n[ModifierOnlyShortcuts]\r\nMeta=x')
    write('kwinrc', 'alt-with-options', b'[ModifierOnlyShortcuts]\nAlt[$i]=x\nAlt[ja]=y\n')
    write('kwinrc', 'not-utf-8', b'[Desktops]\nName_1=\xff\xfe\x80\n')
    write('kwinrc', 'empty', b'')


def gnome_settings(available, program, taken, custom):
    out = u8(available) + text(program) + u8(len(taken)) + b''.join(text(t) for t in taken) + u8(len(custom))
    return out + b''.join(text(p) + text(n) + text(c) + text(b) for p, n, c, b in custom)


def gnome_shortcuts():
    folder = '/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/'
    write('gnome_shortcut', 'fresh', gnome_settings(1, '/usr/bin/velmorix', ['<Super>a', '<Alt>F4', ''], []))
    write('gnome_shortcut', 'first-key-taken', gnome_settings(
        1, '/usr/bin/velmorix', ['<Mod1><Super>C'], [(folder + 'custom0/', 'Terminal', 'gnome-terminal', '<Primary><Alt>t')]))
    write('gnome_shortcut', 'already-bound-quoted', gnome_settings(
        1, '/home/user/My Programs/velmorix', [],
        [(folder + 'custom1/', 'Capture', "'/home/user/My Programs/velmorix' --capture", '<Super>p')]))
    write('gnome_shortcut', 'every-key-taken', gnome_settings(
        1, '/usr/bin/velmorix', ['<Super><Alt>c', '<Super><Shift>c', '<Control><Alt><Shift>c', '<Super><Alt>x'], []))
    write('gnome_shortcut', 'quotes-and-backslashes', gnome_settings(
        1, "/opt/it's here/velmorix", [], [(folder + 'custom0/', 'x', 'sh -c "echo \\"a b\\"" \\ # note', 'disabled')]))
    write('gnome_shortcut', 'not-gnome', gnome_settings(0, '/usr/bin/velmorix', [], []))
    commands = ['velmorix --capture # my key', "velmorix --capture #it's mine", 'velmorix --capture\n# the old one:\n',
                'velmorix --capture\t#tab', 'velmorix --capture#', 'velmorix \\\n--capture', 'velmorix --cap\\\nture',
                'velmorix \\ #\n--capture']
    write('gnome_shortcut', 'comments-and-joined-lines', gnome_settings(
        1, '/usr/bin/velmorix', [], [(folder + 'custom%d/' % i, 'x', c, '') for i, c in enumerate(commands)]))


if __name__ == '__main__':
    shutil.rmtree(SEEDS, ignore_errors=True)
    for make in (clipboard_dibs, icon_files, settings_lines, kwin_raw_pictures, pipewire_frames, pipewire_cursors,
                 monitor_layouts, kwinrcs, gnome_shortcuts):
        make()
