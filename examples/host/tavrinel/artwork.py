"""Album covers drawn as small gradient PNG files, so the demo needs no image files."""

import struct
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def gradient_png(size, top, bottom):
    """A size x size RGB image fading from the colour `top` to `bottom`."""
    rows = bytearray()
    for y in range(size):
        t = y / (size - 1)
        colour = bytes(round(a + (b - a) * t) for a, b in zip(top, bottom))
        rows += b"\x00" + colour * size
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(rows))) + _chunk(b"IEND", b""))
