#!/usr/bin/env python3
"""Draws the example folder's two pictures from nothing but arithmetic, so that they carry no
one else's rights: a bay at dusk below green hills (widgets/fotos/paraty.jpg, stored on its
side with an EXIF orientation that turns it upright, as cameras do) and a rainy evening with
city lights for an album cover (widgets/capa-elis-tom.jpg). Needs ImageMagick's convert for
the JPEG encoding. Run from the repository root; the result is deterministic."""

import math
import random
import subprocess
import sys
from pathlib import Path

WIDTH, HEIGHT = 1800, 1200


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp(value):
    return 0 if value < 0 else 255 if value > 255 else int(value)


def ridge(rng, width, base, roughness, octaves=7):
    """A hill line: heights per column by summed sines of falling size and random phase."""
    waves = [(rng.uniform(0, math.tau), 2 ** o * rng.uniform(0.8, 1.3), roughness / 2 ** (o * 0.85))
             for o in range(octaves)]
    return [base + sum(a * math.sin(p + f * x / width * math.tau) for p, f, a in waves)
            for x in range(width)]


def with_orientation(jpeg, orientation):
    """The JPEG with an EXIF segment holding only its orientation (1 upright, 6 turned a
    quarter to the right on showing), right after its start marker."""
    tiff = (b"MM\x00\x2a\x00\x00\x00\x08" + b"\x00\x01"
            + b"\x01\x12\x00\x03\x00\x00\x00\x01" + orientation.to_bytes(2, "big") + b"\x00\x00"
            + b"\x00\x00\x00\x00")
    body = b"Exif\x00\x00" + tiff
    segment = b"\xff\xe1" + (len(body) + 2).to_bytes(2, "big") + body
    return jpeg[:2] + segment + jpeg[2:]


def write(path, pixels, width, height, extra, orientation):
    data = bytes(clamp(c) for pixel in pixels for c in pixel)
    header = f"P6 {width} {height} 255\n".encode()
    jpeg = subprocess.run(["convert", "ppm:-", "-strip", *extra, "-sampling-factor", "4:2:0",
                           "-quality", "86", "jpg:-"],
                          input=header + data, check=True, capture_output=True).stdout
    Path(path).write_bytes(with_orientation(jpeg, orientation))


def bay():
    rng = random.Random(1931)
    horizon = int(HEIGHT * 0.58)
    sun = (WIDTH * 0.68, horizon - 95)
    far = ridge(rng, WIDTH, horizon - 170, 70)
    middle = ridge(rng, WIDTH, horizon - 95, 60)
    near = ridge(rng, WIDTH, horizon - 20, 55)
    # A row of white houses with tiled roofs along the shore, left of the middle.
    houses = []
    x = 80
    while x < WIDTH * 0.55:
        w = rng.randint(34, 70)
        houses.append((x, w, rng.randint(26, 52), rng.choice([(240, 236, 226), (246, 242, 232),
                                                               (232, 214, 170), (214, 230, 236)])))
        x += w + rng.randint(2, 12)
    boats = [(rng.uniform(200, WIDTH - 200), rng.uniform(horizon + 60, HEIGHT - 120),
              rng.uniform(40, 90)) for _ in range(7)]
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            grain = rng.uniform(-4, 4)
            if y < horizon:
                t = y / horizon
                sky = mix((42, 63, 122), (250, 176, 110), t ** 1.6)
                d = math.hypot(x - sun[0], y - sun[1])
                glow = math.exp(-d / 160) * 0.9
                color = mix(sky, (255, 236, 190), min(1, glow))
                if d < 38:
                    color = (255, 246, 222)
                # Hills, further ones paler with the evening haze.
                for line, tone, haze in ((far, (92, 112, 128), 0.55), (middle, (52, 88, 70), 0.3),
                                         (near, (30, 66, 44), 0.1)):
                    if y > line[x]:
                        # Lit from the sun's side, darker down the slope.
                        shade = 1.08 - 0.25 * min(1, (y - line[x]) / 120) - 0.1 * (x < sun[0])
                        color = mix(tuple(c * shade for c in tone), (250, 190, 140), haze * 0.5)
                for hx, hw, hh, wall in houses:
                    if hx <= x < hx + hw and horizon - hh <= y < horizon:
                        roof = y < horizon - hh + 10
                        color = (168, 78, 48) if roof else wall
                        if not roof and (x - hx) % 14 in (5, 6, 7) and (y - horizon + hh) % 16 in range(4, 11):
                            color = (70, 92, 120) if (x + y) % 3 else (255, 214, 140)
            else:
                t = (y - horizon) / (HEIGHT - horizon)
                water = mix((236, 160, 112), (22, 48, 78), t ** 0.55)
                ripple = math.sin(y * 0.9 + math.sin(x * 0.021) * 3) * 0.5 + 0.5
                streak = math.exp(-abs(x - sun[0]) / (40 + 260 * t)) * (1 - t) * ripple
                color = mix(water, (255, 226, 170), min(1, streak * 1.2))
                color = tuple(c * (0.92 + 0.08 * ripple) for c in color)
                for bx, by, bw in boats:
                    if bx - bw / 2 <= x <= bx + bw / 2 and by - 10 <= y <= by:
                        color = (200, 60, 50) if y < by - 5 else (245, 240, 230)
                    elif bx - 2 <= x <= bx + 2 and by - bw * 0.9 <= y < by - 10:
                        color = (60, 50, 44)
            pixels.append(tuple(c + grain for c in color))
    return pixels


def rain():
    rng = random.Random(1974)
    lights = [(rng.uniform(0, WIDTH), rng.uniform(HEIGHT * 0.2, HEIGHT), rng.uniform(30, 150),
               rng.choice([(255, 170, 70), (255, 214, 120), (120, 200, 255), (255, 110, 90),
                           (150, 240, 190)]), rng.uniform(0.25, 0.7)) for _ in range(46)]
    drops = [(rng.uniform(-300, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(60, 180))
             for _ in range(900)]
    streaks = set()
    for x0, y0, length in drops:
        for step in range(int(length)):
            streaks.add((int(x0 + step * 0.28), int(y0 + step)))
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            t = y / HEIGHT
            color = mix((16, 36, 58), (46, 30, 52), t)
            for lx, ly, radius, tone, strength in lights:
                dx, dy = x - lx, y - ly
                if abs(dx) < radius and abs(dy) < radius:
                    d = math.hypot(dx, dy) / radius
                    if d < 1:
                        # Out-of-focus lights: soft discs with a brighter rim.
                        weight = strength * (0.55 + 0.45 * d ** 6) * (1 - d ** 12)
                        color = mix(color, tone, weight)
            if (x, y) in streaks:
                color = mix(color, (210, 228, 240), 0.35)
            grain = rng.uniform(-5, 5)
            pixels.append(tuple(c + grain for c in color))
    return pixels


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "examples/widgets")
    # Stored turned a quarter to the left and tagged to be turned back on showing, as cameras
    # held upright do.
    write(root / "fotos" / "paraty.jpg", bay(), WIDTH, HEIGHT, ["-rotate", "-90"], 6)
    write(root / "capa-elis-tom.jpg", rain(), WIDTH, HEIGHT, [], 1)


if __name__ == "__main__":
    main()
