#!/usr/bin/env python3
"""Writes maps/przyklad.asc, an ESRI ASCII elevation grid of the sample terrain.

The same relief as the bundled .ckrv sample, in metres with decimals, on a
30 m grid, with a patch of nodata (a survey void) on one slope, so the raster
import has something real-looking to show: python3 tools/make_sample_dem.py [path]
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_map  # noqa: E402

NODATA = -9999
CELL = 30.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "maps", "przyklad.asc")
    heights = make_sample_map.terrain()
    rows, cols = len(heights), len(heights[0])
    lines = [f"ncols {cols}", f"nrows {rows}", "xllcorner 500000", "yllcorner 5500000",
             f"cellsize {CELL:g}", f"NODATA_value {NODATA}"]
    for r, row in enumerate(heights):
        out = []
        for c, h in enumerate(row):
            if math.hypot(c - 60, r - 70) < 9:
                out.append(str(NODATA))
            else:
                # A fraction that varies smoothly, as interpolated survey data does.
                out.append(f"{h + 0.5 * math.sin(c * 0.37) * math.cos(r * 0.23):.2f}")
        lines.append(" ".join(out))
    with open(path, "w", newline="\n", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{path}: {rows} x {cols}, cell {CELL:g} m")


if __name__ == "__main__":
    main()
