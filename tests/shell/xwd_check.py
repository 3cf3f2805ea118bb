"""Reads an X window dump (xwd) and checks that it shows a picture: the game's
frame, not a black or single-colour window. Optionally writes it as a PNG.
Prints the dump's size, its colours, its share of black and the box around
everything that is not black.
usage: xwd_check.py DUMP [PNG]"""
import struct
import sys
import zlib


def read_xwd(path):
    d = open(path, 'rb').read()
    f = struct.unpack('>25I', d[:100])
    header_size, width, height, order, bytes_per_line, ncolors = f[0], f[4], f[5], f[7], f[12], f[19]
    pos = header_size + ncolors * 12
    pixels = []
    for y in range(height):
        line = d[pos + y * bytes_per_line: pos + y * bytes_per_line + width * 4]
        for x in range(width):
            v = struct.unpack('<I' if order == 0 else '>I', line[x * 4:x * 4 + 4])[0]
            pixels.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
    return width, height, pixels


def write_png(path, width, height, pixels):
    rows = b''.join(b'\0' + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


width, height, pixels = read_xwd(sys.argv[1])
if len(sys.argv) > 2:
    write_png(sys.argv[2], width, height, pixels)
colours = len(set(pixels))
black = sum(1 for p in pixels if p == (0, 0, 0))
lit = [i for i, p in enumerate(pixels) if p != (0, 0, 0)]
xs = [i % width for i in lit] or [0]
ys = [i // width for i in lit] or [0]
box = f'{max(xs) - min(xs) + 1}x{max(ys) - min(ys) + 1}+{min(xs)}+{min(ys)}'
print(f'{width}x{height}, {colours} colours, {100 * black // max(1, len(pixels))}% black, picture {box}')
sys.exit(0 if colours >= 16 and black < 0.9 * len(pixels) else 1)
