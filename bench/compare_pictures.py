#!/usr/bin/env python3
"""Draws every example with two builds of the extension and compares what they drew: the
decoded pixels of each PNG (the encoder may change the bytes, never the pixels) and the bytes
of each laid-out tree. Every slot, family and appearance, at scales 1, 2 and 3.

usage: bench/compare_pictures.py <extension before> <extension after> [--scales 1,2,3]

Exits 1 when any picture or tree differs, naming each."""

import argparse
import os
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "support"))
from png_pixels import read_png  # noqa: E402

GROUP = "7KQ2T4VRNL.app.tavrinel"


def pixels(data, path):
    """The image's size and rows; the unfiltered rows our encoders write decode fast here."""
    position, compressed, header = 8, b"", None
    while position < len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    raw = zlib.decompress(compressed)
    stride = width * 4
    if header[8:10] == b"\x08\x06" and all(raw[y * (stride + 1)] == 0 for y in range(height)):
        return width, height, b"".join(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
                                       for y in range(height))
    path.write_bytes(data)
    width, height, rows, _ = read_png(path)
    return width, height, b"".join(rows)


def draw(extension, env, kind, family, appearance, scale, form):
    result = subprocess.run([extension, "render", kind, "--family", family, "--appearance",
                             appearance, "--scale", str(scale), "--format", form, "-o", "-"],
                            env=env, capture_output=True)
    return result.stdout if result.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--scales", default="1,2,3")
    args = parser.parse_args()
    scales = [int(scale) for scale in args.scales.split(",")]
    with tempfile.TemporaryDirectory() as folder:
        home = Path(folder)
        (home / "group-containers").mkdir()
        (home / "group-containers" / GROUP).symlink_to(SOURCE / "examples")
        env = dict(os.environ, XDG_DATA_HOME=str(home))
        compared = differing = 0
        for slot in range(1, 9):
            kind = f"tavrinel.slot.{slot}"
            for family in ("small", "medium", "large"):
                for appearance in ("light", "dark"):
                    cases = [("tree", 2)] + [("png", scale) for scale in scales]
                    for form, scale in cases:
                        name = f"{kind} {family} {appearance} {form}@{scale}"
                        before = draw(args.before, env, kind, family, appearance, scale, form)
                        after = draw(args.after, env, kind, family, appearance, scale, form)
                        if before is None and after is None:
                            continue  # a family the slot does not offer, in both
                        compared += 1
                        same = before is not None and after is not None and (
                            before == after if form == "tree" else
                            pixels(before, home / "before.png") ==
                            pixels(after, home / "after.png"))
                        if not same:
                            differing += 1
                            print(f"differs: {name}")
        print(f"{compared} pictures and trees compared, {differing} differ")
        return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
