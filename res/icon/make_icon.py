#!/usr/bin/env python3
"""Builds the program's icons from quellin.mvg with ImageMagick.

res/quellin.ico, the Windows program's: 16, 32 and 48 px at 8 bits per pixel
(palette + transparency mask) and 16, 20, 24, 32, 40, 48, 60, 64 and 256 px
at 32 bits per pixel; the 256 px image is stored as PNG, as Windows expects.
res/icon/png/quellin-N.png, the Linux edition's (the hicolor theme's sizes
and the window's icon): N = 16, 32, 48, 64, 128, 256.
Output is byte-for-byte reproducible for a given ImageMagick.
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "quellin.mvg")
TARGET = os.path.join(HERE, "..", "quellin.ico")
PALETTE_SIZES = [16, 32, 48]
TRUE_COLOUR_SIZES = [16, 20, 24, 32, 40, 48, 60, 64, 256]
PNG_DIR = os.path.join(HERE, "png")
PNG_SIZES = [16, 32, 48, 64, 128, 256]


def magick(*args):
    return subprocess.run(["convert", *args], check=True, stdout=subprocess.PIPE).stdout


def rgba(size):
    """Top-down RGBA bytes of the icon rendered at size x size."""
    return magick("-background", "none", "-density", "72", f"mvg:{SOURCE}", "-filter", "Lanczos",
                  "-resize", f"{size}x{size}!", "-depth", "8", "rgba:-")


def mask_rows(alpha_rows, size):
    """AND mask, bottom-up, 1 bit per pixel, rows padded to 4 bytes."""
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(alpha_rows):
        bits = bytearray(stride)
        for x, a in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def dib_header(size, bpp, colours):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, colours, 0)


def true_colour_image(size):
    px = rgba(size)
    rows = [px[y * size * 4:(y + 1) * size * 4] for y in range(size)]
    xor = bytearray()
    for row in reversed(rows):
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            xor += bytes((b, g, r, a))
    alpha = [[row[x * 4 + 3] for x in range(size)] for row in rows]
    return dib_header(size, 32, 0) + bytes(xor) + mask_rows(alpha, size)


def palette_image(size):
    px = rgba(size)
    alpha = [[px[(y * size + x) * 4 + 3] for x in range(size)] for y in range(size)]
    # Quantise the opaque colours to at most 256 entries.
    indexed = subprocess.run(["convert", "-size", f"{size}x{size}", "-depth", "8", "rgba:-", "-background",
                              "#1f5fa8", "-alpha", "remove", "-dither", "None", "-colors", "256", "-depth", "8",
                              "rgb:-"], input=px, check=True, stdout=subprocess.PIPE).stdout
    colours = []
    index_of = {}
    pixels = []
    for i in range(size * size):
        c = indexed[i * 3:i * 3 + 3]
        if c not in index_of:
            index_of[c] = len(colours)
            colours.append(c)
        pixels.append(index_of[c])
    assert len(colours) <= 256, "quantisation left more than 256 colours"
    palette = b"".join(bytes((c[2], c[1], c[0], 0)) for c in colours)
    palette += bytes(4 * (256 - len(colours)))
    stride = (size + 3) // 4 * 4
    body = bytearray()
    for y in reversed(range(size)):
        row = bytes(pixels[y * size:(y + 1) * size])
        body += row + bytes(stride - size)
    return dib_header(size, 8, 256) + palette + bytes(body) + mask_rows(alpha, size)


def png_image(size):
    return magick("-background", "none", "-density", "72", f"mvg:{SOURCE}", "-filter", "Lanczos",
                  "-resize", f"{size}x{size}!", "-define", "png:exclude-chunks=date,time",
                  "-strip", "PNG32:-")


def main():
    entries = [(s, 8, palette_image(s)) for s in PALETTE_SIZES]
    entries += [(s, 32, png_image(s) if s == 256 else true_colour_image(s)) for s in TRUE_COLOUR_SIZES]
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory = b""
    for size, bpp, data in entries:
        colours = 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    with open(TARGET, "wb") as f:
        f.write(header + directory + b"".join(d for _, _, d in entries))
    print(f"wrote {os.path.normpath(TARGET)}: {len(entries)} images", file=sys.stderr)
    os.makedirs(PNG_DIR, exist_ok=True)
    for size in PNG_SIZES:
        with open(os.path.join(PNG_DIR, f"quellin-{size}.png"), "wb") as f:
            f.write(png_image(size))
    print(f"wrote {os.path.normpath(PNG_DIR)}: {len(PNG_SIZES)} images", file=sys.stderr)


if __name__ == "__main__":
    main()
