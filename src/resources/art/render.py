#!/usr/bin/env python3
"""Render Quorvane's artwork from the SVG sources in svg/.

Every output is drawn natively at its own pixel size by rsvg-convert (small
sizes have their own hand-hinted SVG), then written here as:
  * uncompressed, bottom-up Windows BMPs (BITMAPINFOHEADER): 8-bit with a
    palette for the large logos (PALETTED), 24-bit for the rest, and
  * a multi-image .ico of 32-bit RGBA images (256 x 256 stored as PNG).
The results are checked before the script ends.

Usage: render.py [--preview DIR]
  --preview DIR  also write enlarged nearest-neighbour PNGs to DIR for review.
"""

import io
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "svg")

WHITE = (255, 255, 255)
MASK = (192, 192, 192)        # list-row icons: this exact colour is see-through
MASK_EDGE = (230, 230, 230)   # what soft edges of those icons are blended over
MASK_ALPHA_CUTOFF = 0.12      # fainter coverage than this becomes mask colour

# The red bulb is the yellow one with its glass colours swapped.
RED_BULB = {
    "#FFD21F": "#FF4A3A",  # glow
    "#FFFBE0": "#FFE6E1",  # light
    "#FFDF4A": "#FF7564",  # mid
    "#F0A800": "#D8281B",  # deep
    "#B87800": "#9E1A10",  # edge and filament
}

# (output, source, width, height, background, colour swaps)
BITMAPS = [
    ("logo.bmp", "logo.svg", 196, 108, WHITE, None),
    ("logo@150.bmp", "logo.svg", 294, 162, WHITE, None),
    ("about.bmp", "about.svg", 260, 140, WHITE, None),
    ("about@150.bmp", "about.svg", 390, 210, WHITE, None),
    ("pin.bmp", "pin.svg", 24, 24, WHITE, None),
    ("pin@150.bmp", "pin.svg", 36, 36, WHITE, None),
    ("unpin.bmp", "unpin.svg", 24, 24, WHITE, None),
    ("unpin@150.bmp", "unpin-36.svg", 36, 36, WHITE, None),
    ("bulb_yellow.bmp", "bulb.svg", 32, 32, WHITE, None),
    ("bulb_yellow@150.bmp", "bulb.svg", 48, 48, WHITE, None),
    ("bulb_red.bmp", "bulb.svg", 32, 32, WHITE, RED_BULB),
    ("bulb_red@150.bmp", "bulb.svg", 48, 48, WHITE, RED_BULB),
    ("tool.bmp", "tool-16.svg", 16, 16, MASK, None),
    ("tool@150.bmp", "tool-24.svg", 24, 24, MASK, None),
]

# (size, source) for the program icon
ICON = [
    (16, "icon-16.svg"),
    (24, "icon-24.svg"),
    (32, "icon-32.svg"),
    (48, "icon-48.svg"),
    (64, "icon-64.svg"),
    (256, "icon-64.svg"),
]
ICON_FILE = "quorvane.ico"


def rasterise(source, width, height, swaps=None):
    """Draw an SVG at exactly width x height; returns an RGBA PIL image."""
    with open(os.path.join(SVG, source), encoding="utf-8") as f:
        text = f.read()
    for old, new in (swaps or {}).items():
        if old not in text:
            sys.exit("render.py: colour %s not found in %s" % (old, source))
        text = text.replace(old, new)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.svg")
        out = os.path.join(tmp, "out.png")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height),
                        "-f", "png", "-o", out, src], check=True)
        img = Image.open(out).convert("RGBA")
        img.load()
    if img.size != (width, height):
        sys.exit("render.py: %s came out %dx%d" % ((source,) + img.size))
    return img


def flatten(img, background):
    """Blend RGBA onto an opaque background; returns rows of (r, g, b)."""
    w, h = img.size
    px = img.load()
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            r, g, b, a = px[x, y]
            if background == MASK:
                if a / 255.0 < MASK_ALPHA_CUTOFF:
                    row.append(MASK)
                    continue
                base = MASK_EDGE
            else:
                base = background
            c = tuple(int(round((v * a + bg * (255 - a)) / 255.0))
                      for v, bg in zip((r, g, b), base))
            if background == MASK and c == MASK:
                c = (193, 193, 193)   # never let the glyph turn see-through
            row.append(c)
        rows.append(row)
    return rows


# The large pictures go in as 8-bit palette bitmaps: a third of the bytes of
# 24-bit ones, and their flat colours and soft edges need no more than 256.
PALETTED = ("logo.bmp", "logo@150.bmp", "about.bmp", "about@150.bmp")


def bmp8(rows, ppm):
    """An 8-bit BI_RGB bottom-up BMP with a 256-colour palette (median cut,
    no dithering) and a BITMAPINFOHEADER."""
    h = len(rows)
    w = len(rows[0])
    img = Image.new("RGB", (w, h))
    img.putdata([c for row in rows for c in row])
    q = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[:256 * 3]
    pal += [0] * (256 * 3 - len(pal))
    palette = b"".join(bytes((pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0)) for i in range(256))
    stride = (w + 3) & ~3
    data = q.tobytes()
    pixels = bytearray()
    for y in reversed(range(h)):
        pixels += data[y * w:(y + 1) * w] + b"\0" * (stride - w)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels),
                       ppm, ppm, 256, 0)
    off = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return head + info + palette + bytes(pixels)


def bmp24(rows, ppm):
    """A 24-bit BI_RGB bottom-up BMP with a BITMAPINFOHEADER."""
    h = len(rows)
    w = len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels),
                       ppm, ppm, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0,
                       14 + len(info))
    return head + info + bytes(pixels)


def ico_dib(img):
    """One icon image as a 32-bit BGRA DIB followed by its AND mask."""
    w, h = img.size
    px = img.load()
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for y in reversed(range(h)):
        bits = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def ico(images):
    """A .ico from RGBA images; 256 x 256 goes in as PNG, as Windows expects."""
    blobs = []
    for img in images:
        if img.size[0] >= 256:
            buf = io.BytesIO()
            img.save(buf, format="PNG", optimize=True)
            blobs.append(buf.getvalue())
        else:
            blobs.append(ico_dib(img))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        w, h = img.size
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32,
                           len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def check_bmp(path, width, height, mask):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _, _, off = struct.unpack_from("<2sIHHI", data, 0)
    (hsize, w, h, planes, bpp, comp, isize, _, _, used,
     _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    paletted = os.path.basename(path) in PALETTED
    stride = ((w + 3) & ~3) if paletted else ((w * 3 + 3) & ~3)
    header = 54 + (1024 if paletted else 0)
    problems = []
    if magic != b"BM" or size != len(data) or off != header:
        problems.append("bad file header")
    if hsize != 40 or planes != 1 or bpp != (8 if paletted else 24) or comp != 0 or used != (256 if paletted else 0):
        problems.append("not a %s BI_RGB BITMAPINFOHEADER bitmap" % ("8-bit" if paletted else "24-bit"))
    if (w, h) != (width, height):
        problems.append("is %dx%d, wanted %dx%d" % (w, h, width, height))
    if isize != stride * abs(h) or len(data) != header + stride * abs(h):
        problems.append("pixel data has the wrong length")
    if mask and not problems:
        # corners must be see-through, and something must not be
        pix = lambda x, y: tuple(data[54 + (h - 1 - y) * stride + 3 * x:
                                      54 + (h - 1 - y) * stride + 3 * x + 3][::-1])
        corners = [pix(0, 0), pix(w - 1, 0), pix(0, h - 1), pix(w - 1, h - 1)]
        if any(c != MASK for c in corners):
            problems.append("corners are not the mask colour")
        if all(pix(x, y) == MASK for x in range(w) for y in range(h)):
            problems.append("nothing drawn")
    return problems


def check_ico(path, sizes):
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    found = []
    for i in range(count):
        w, h, _, _, _, bpp, length, off = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        found.append((w or 256, h or 256, bpp))
        if off + length > len(data):
            return ["entry %d runs past the end" % i]
    want = [(s, s, 32) for s in sizes]
    return [] if kind == 1 and found == want else ["holds %s, wanted %s" % (found, want)]


def preview(directory, name, img):
    os.makedirs(directory, exist_ok=True)
    w, h = img.size
    k = max(2, min(16, 800 // max(w, h)))
    img.resize((w * k, h * k), Image.NEAREST).save(
        os.path.join(directory, name.replace("@", "_at") + ".png"))


def main(argv):
    preview_dir = None
    if argv[1:2] == ["--preview"] and len(argv) == 3:
        preview_dir = argv[2]
    elif len(argv) != 1:
        sys.exit(__doc__)

    failures = []
    for out, source, w, h, background, swaps in BITMAPS:
        rows = flatten(rasterise(source, w, h, swaps), background)
        ppm = int(round(96 * (1.5 if "@150" in out else 1.0) / 0.0254))
        path = os.path.join(HERE, out)
        with open(path, "wb") as f:
            f.write(bmp8(rows, ppm) if out in PALETTED else bmp24(rows, ppm))
        failures += ["%s: %s" % (out, p) for p in check_bmp(path, w, h, background == MASK)]
        if preview_dir:
            img = Image.new("RGB", (w, h))
            img.putdata([c for row in rows for c in row])
            preview(preview_dir, out, img)
        print("wrote %s (%dx%d)" % (out, w, h))

    images = [rasterise(source, s, s) for s, source in ICON]
    path = os.path.join(HERE, ICON_FILE)
    with open(path, "wb") as f:
        f.write(ico(images))
    failures += ["%s: %s" % (ICON_FILE, p) for p in check_ico(path, [s for s, _ in ICON])]
    if preview_dir:
        for (s, _), img in zip(ICON, images):
            bg = Image.new("RGBA", img.size, (240, 240, 240, 255))
            preview(preview_dir, "icon-%d" % s, Image.alpha_composite(bg, img))
    print("wrote %s (%s)" % (ICON_FILE, ", ".join("%dx%d" % (s, s) for s, _ in ICON)))

    if failures:
        sys.exit("render.py: problems:\n  " + "\n  ".join(failures))


if __name__ == "__main__":
    main(sys.argv)
