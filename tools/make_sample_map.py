#!/usr/bin/env python3
"""Writes the bundled sample map maps/przyklad.ckrv.

Summed octaves of value noise, two ridges and one basin that sinks below
sea level, so every elevation band shows. Seeded, so the same file comes out
on every run: python3 tools/make_sample_map.py [output path]
"""

import math
import os
import random
import sys

ROWS = 256
COLS = 256
SCALE = 40          # heights in metres, drawn at h / 40: about 64 units of relief
LOWEST = -150
HIGHEST = 2400
SEED = 1905

# depresje_od, depresje_do, doliny_od, doliny_do,
# wyzyny_od, wyzyny_do, gory_od, gory_do
BANDS = (-150, 0, 0, 500, 500, 1300, 1300, 2450)


def value_noise(rng, size):
    """One octave: a lattice of random values, smoothly interpolated."""
    lattice = [[rng.random() for _ in range(size + 2)] for _ in range(size + 2)]

    def fade(t):
        return t * t * (3.0 - 2.0 * t)

    def sample(x, y):
        x0, y0 = int(x), int(y)
        tx, ty = fade(x - x0), fade(y - y0)
        a = lattice[y0][x0] + (lattice[y0][x0 + 1] - lattice[y0][x0]) * tx
        b = lattice[y0 + 1][x0] + (lattice[y0 + 1][x0 + 1] - lattice[y0 + 1][x0]) * tx
        return a + (b - a) * ty

    return sample


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def terrain():
    rng = random.Random(SEED)
    octaves = []
    cells, weight = 4, 1.0
    for _ in range(6):
        octaves.append((value_noise(rng, cells), cells, weight))
        cells, weight = cells * 2, weight * 0.5
    total_weight = sum(w for _, _, w in octaves)

    # Ridges as segments in unit coordinates: (start, end, half-width, height).
    ridges = [((0.10, 0.80), (0.55, 0.25), 0.07, 0.55),
              ((0.50, 0.92), (0.92, 0.55), 0.05, 0.40)]
    basin_x, basin_y, basin_r = 0.70, 0.78, 0.12

    field = []
    for r in range(ROWS):
        v = r / (ROWS - 1)
        row = []
        for c in range(COLS):
            u = c / (COLS - 1)
            n = sum(w * s(u * k, v * k) for s, k, w in octaves) / total_weight
            f = 0.6 * n
            for (ax, ay), (bx, by), width, height in ridges:
                d = distance_to_segment(u, v, ax, ay, bx, by)
                # Sharper crest than a plain bump, roughened by the noise.
                f += height * math.exp(-(d / width) ** 1.5) * (0.6 + 0.8 * n)
            d = math.hypot(u - basin_x, v - basin_y) / basin_r
            f -= 0.45 * math.exp(-d * d)
            row.append(f)
        field.append(row)

    lo = min(min(row) for row in field)
    hi = max(max(row) for row in field)
    heights = []
    for row in field:
        out = []
        for f in row:
            t = (f - lo) / (hi - lo)
            # Flattens the lowlands and steepens the peaks, as real relief is.
            out.append(int(round(LOWEST + (HIGHEST - LOWEST) * t ** 1.4)))
        heights.append(out)
    return heights


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "maps", "przyklad.ckrv")
    heights = terrain()
    lines = [str(ROWS), str(COLS), str(SCALE)] + [str(b) for b in BANDS]
    for row in heights:
        lines.extend(str(h) for h in row)
    with open(path, "w", newline="\n", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")

    flat = [h for row in heights for h in row]
    below = sum(1 for h in flat if h < 0)
    print(f"{path}: {ROWS} x {COLS}, heights {min(flat)}..{max(flat)}, "
          f"{100.0 * below / len(flat):.1f}% below 0")


if __name__ == "__main__":
    main()
