#!/usr/bin/env python3
"""Write a large synthetic EPS figure drawn as many small filled polygons.

Kinds:
  surface  an N x M grid of quadrilaterals on a gently waved grid, in colour bands
  mesh     the same grid cut into triangles with jittered inner points, in colour bands
  scatter  separate small squares in one colour that share no edge, filling the page

Every polygon is one line `x y m x y l ... h f`.  Adjacent polygons are written
from the same vertex text, so shared edges match exactly.  The colour is set
between bands (`r g b rg`); a band is one run of polygons, and since merging a
run costs in the order of its length squared, --run bounds it.  The scatter
figure repeats its single colour every --run squares for the same reason;
--run 0 makes it one run.  --polygons N writes N polygons (surface and mesh
rounded to whole grid rows) instead of filling SIZE_MB, which is then ignored.

Usage: make_figure.py KIND SIZE_MB OUTPUT [--run N] [--columns N] [--seed S]
                      [--polygons N]
"""

import argparse
import math
import random
import sys

PAGE_W, PAGE_H = 612, 792
MARGIN = 36
BLOCK = 8 << 20  # bytes gathered before each write

PROLOGUE = """\
%%BeginProlog
/m /moveto load def
/l /lineto load def
/h /closepath load def
/f /fill load def
/rg /setrgbcolor load def
%%EndProlog
"""

# A few stops of a perceptual colour map; bands walk along it and back.
STOPS = [(0.267, 0.005, 0.329), (0.230, 0.322, 0.546), (0.128, 0.567, 0.551),
         (0.369, 0.789, 0.383), (0.993, 0.906, 0.144)]


def band_colour(band):
    """Colour of a band, so that neighbouring bands always differ."""
    period = 2 * 24
    t = (band % period) / 24
    t = 2 - t if t > 1 else t
    pos = t * (len(STOPS) - 1)
    i = min(int(pos), len(STOPS) - 2)
    w = pos - i
    c = [a + (b - a) * w for a, b in zip(STOPS[i], STOPS[i + 1])]
    return "%.3f %.3f %.3f rg\n" % tuple(c)


def header(kind, bbox):
    return ("%%!PS-Adobe-3.0 EPSF-3.0\n"
            "%%%%Creator: make_figure.py\n"
            "%%%%Title: synthetic %s\n"
            "%%%%BoundingBox: %d %d %d %d\n"
            "%%%%Pages: 1\n"
            "%%%%EndComments\n" % (kind, *bbox)) + PROLOGUE + (
                "%%Page: 1 1\ngsave\n")


TRAILER = "grestore\nshowpage\n%%Trailer\n%%EOF\n"


class block_writer:
    """Gathers text and writes it in large blocks; counts bytes written."""

    def __init__(self, out):
        self.out = out
        self.parts = []
        self.pending = 0
        self.written = 0

    def add(self, text):
        self.parts.append(text)
        self.pending += len(text)
        if self.pending >= BLOCK:
            self.flush()

    def flush(self):
        data = "".join(self.parts).encode("ascii")
        self.out.write(data)
        self.written += len(data)
        self.parts = []
        self.pending = 0

    def total(self):
        return self.written + self.pending


def grid_row(j, columns, cell_w, cell_h, jitter, rng):
    """Vertex texts of grid row j: a waved grid, jittered inside when asked."""
    xs, ys = [], []
    for i in range(columns + 1):
        x = MARGIN + i * cell_w
        y = MARGIN + j * cell_h + 0.3 * cell_h * math.sin(i * 0.05) * math.cos(j * 0.03)
        if jitter and 0 < i < columns:
            x += (rng.random() - 0.5) * 0.4 * cell_w
            y += (rng.random() - 0.5) * 0.4 * cell_h
        xs.append("%.3f" % x)
        ys.append("%.3f" % y)
    return [x + " " + y for x, y in zip(xs, ys)]


COLOUR_BYTES = len("0.000 0.000 0.000 rg\n")


def coordinate_bytes(lo, hi):
    """Mean length of "%.3f" of a value spread evenly over [lo, hi] (lo >= 10)."""
    below_100 = min(max(100 - lo, 0), hi - lo)
    return 7 - below_100 / (hi - lo)


def vertex_bytes():
    return (coordinate_bytes(MARGIN, PAGE_W - MARGIN) + 1 +
            coordinate_bytes(MARGIN, PAGE_H - MARGIN))


def quad_bytes():
    return 4 * vertex_bytes() + len(" m  l  l  l h f\n")


def tri_bytes():
    return 3 * vertex_bytes() + len(" m  l  l h f\n")


def quad_line(a, b, c, d):
    return a + " m " + b + " l " + c + " l " + d + " l h f\n"


def tri_line(a, b, c):
    return a + " m " + b + " l " + c + " l h f\n"


def surface_cells(lo, hi, columns):
    """Lines of one grid row of quadrilaterals, counter-clockwise."""
    return [quad_line(lo[i], lo[i + 1], hi[i + 1], hi[i]) for i in range(columns)]


def mesh_cells(lo, hi, columns):
    """Lines of one grid row of triangles, diagonals alternating per cell."""
    lines = []
    for i in range(columns):
        if i % 2 == 0:
            lines.append(tri_line(lo[i], lo[i + 1], hi[i + 1]))
            lines.append(tri_line(lo[i], hi[i + 1], hi[i]))
        else:
            lines.append(tri_line(lo[i], lo[i + 1], hi[i]))
            lines.append(tri_line(lo[i + 1], hi[i + 1], hi[i]))
    return lines


def write_grid(w, kind, target, columns, run, seed, polygons):
    rng = random.Random(seed)
    make_cells = surface_cells if kind == "surface" else mesh_cells
    per_cell = 1 if kind == "surface" else 2
    band_rows = max(1, round(run / (columns * per_cell))) if run > 0 else 1 << 62
    poly = quad_bytes() if kind == "surface" else tri_bytes()
    row = columns * per_cell * poly + COLOUR_BYTES / min(band_rows, 1 << 20)
    if polygons:
        rows = max(1, round(polygons / (columns * per_cell)))
    else:
        rows = max(1, round((target - w.total()) / row))
    cell_w = (PAGE_W - 2 * MARGIN) / columns
    cell_h = (PAGE_H - 2 * MARGIN) / rows
    jitter = kind == "mesh"
    lo = grid_row(0, columns, cell_w, cell_h, False, rng)
    for j in range(rows):
        if j % band_rows == 0:
            w.add(band_colour(j // band_rows))
        hi = grid_row(j + 1, columns, cell_w, cell_h, jitter and j + 1 < rows, rng)
        w.add("".join(make_cells(lo, hi, columns)))
        lo = hi


def write_scatter(w, target, run, seed, polygons):
    rng = random.Random(seed)
    density = 0.6
    square = quad_bytes() + (COLOUR_BYTES / run if run > 0 else 0)
    count = polygons or max(1, round((target - w.total()) / square))
    area_w, area_h = PAGE_W - 2 * MARGIN, PAGE_H - 2 * MARGIN
    cells = count / density * 1.01  # enough cells that the random skips still leave count squares
    columns = max(1, math.ceil(math.sqrt(cells * area_w / area_h)))
    rows = max(1, math.ceil(cells / columns))
    cell = min(area_w / columns, area_h / rows)
    side = cell * 0.5  # leaves at least a quarter cell between squares
    colour = "0.122 0.467 0.706 rg\n"
    assert len(colour) == COLOUR_BYTES
    w.add(colour)
    n = 0
    lines = []
    for j in range(rows):
        for i in range(columns):
            if n == count:
                break
            if rng.random() >= density:
                continue
            x = MARGIN + i * cell + rng.random() * (cell - side) * 0.5
            y = MARGIN + j * cell + rng.random() * (cell - side) * 0.5
            x0, y0, x1, y1 = "%.3f" % x, "%.3f" % y, "%.3f" % (x + side), "%.3f" % (y + side)
            lines.append(quad_line(x0 + " " + y0, x1 + " " + y0, x1 + " " + y1, x0 + " " + y1))
            n += 1
            if run > 0 and n % run == 0:
                lines.append(colour)
        if len(lines) > 20000:
            w.add("".join(lines))
            lines = []
    w.add("".join(lines))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("kind", choices=["surface", "mesh", "scatter"])
    ap.add_argument("size_mb", type=float, help="target size in MB (10^6 bytes)")
    ap.add_argument("output")
    ap.add_argument("--run", type=int, default=1000,
                    help="polygons per colour band (default 1000; 0: one run)")
    ap.add_argument("--columns", type=int, default=500,
                    help="grid columns of surface and mesh (default 500)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--polygons", type=int, default=0,
                    help="number of polygons to write instead of filling SIZE_MB")
    a = ap.parse_args(argv)
    if (a.size_mb <= 0 and a.polygons == 0) or a.columns < 1 or a.run < 0 or a.polygons < 0:
        ap.error("size, columns and run must be positive")
    target = int(a.size_mb * 1e6) - len(TRAILER)
    bbox = (0, 0, PAGE_W, PAGE_H)
    with open(a.output, "wb") as out:
        w = block_writer(out)
        w.add(header(a.kind, bbox))
        if a.kind == "scatter":
            write_scatter(w, target, a.run, a.seed, a.polygons)
        else:
            write_grid(w, a.kind, target, a.columns, a.run, a.seed, a.polygons)
        w.add(TRAILER)
        w.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
