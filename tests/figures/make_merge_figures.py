#!/usr/bin/env python3
"""Writes the merge-heavy figures of this folder: long runs of same-coloured polygons that share
their edges, drawn as `x y m x y l ... h f` after a prologue that defines the words.

  merge_surface.eps   a triangulated surface, the triangles coloured in bands of its height
  merge_hexagons.eps  a map of hexagons in a few colours, neighbours sharing their edges
  merge_squares.eps   a grid of squares, each drawn clockwise or anticlockwise from a random
                      corner, coloured in rings
  merge_annulus.eps   one colour of squares around a square hole

Coordinates are kept in hundredths of a point as integers and printed from them, so a vertex
that two polygons share is written the same in both. Python's standard library only; the
random numbers come from a fixed seed, so the files come out the same on every run.
"""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def number(hundredths):
    """A coordinate given in hundredths, in at most two decimals and no trailing zeros."""
    whole, part = divmod(abs(hundredths), 100)
    text = str(whole) if part == 0 else ("%d.%02d" % (whole, part)).rstrip("0")
    return "-" + text if hundredths < 0 else text


def polygon(points):
    first, rest = points[0], points[1:]
    text = "%s %s m" % (number(first[0]), number(first[1]))
    for x, y in rest:
        text += " %s %s l" % (number(x), number(y))
    return text + " h f\n"


def colour(rgb):
    return "%.3f %.3f %.3f rg\n" % rgb


def write_figure(name, title, width, height, bands):
    """`bands` is a list of (rgb, polygons): each colour is set once, then its polygons follow."""
    text = (
        "%%!PS-Adobe-3.0 EPSF-3.0\n"
        "%%%%BoundingBox: 0 0 %d %d\n"
        "%%%%Title: %s\n"
        "%%%%Creator: make_merge_figures.py\n"
        "%%%%EndComments\n"
        "%%%%BeginProlog\n"
        "/m {moveto} bind def /l {lineto} bind def\n"
        "/h {closepath} bind def /f {fill} bind def\n"
        "/rg {setrgbcolor} bind def\n"
        "%%%%EndProlog\n" % (width, height, title)
    )
    for rgb, polygons in bands:
        if polygons:
            text += colour(rgb) + "".join(polygon(p) for p in polygons)
    text += "showpage\n%%EOF\n"
    with open(os.path.join(HERE, name), "w", newline="\n") as out:
        out.write(text)


PALETTE = [
    (0.267, 0.005, 0.329),
    (0.231, 0.322, 0.545),
    (0.129, 0.569, 0.549),
    (0.369, 0.788, 0.384),
    (0.992, 0.906, 0.145),
    (0.902, 0.333, 0.051),
]


def surface():
    """A grid of jittered points, each cell cut along a random diagonal, coloured by the height
    of each triangle's centre."""
    rng = random.Random(1)
    n, step, margin = 20, 1900, 1000
    points = {}
    for i in range(n + 1):
        for j in range(n + 1):
            inside = 0 < i < n and 0 < j < n
            dx = int(rng.random() * 900) - 450 if inside else 0
            dy = int(rng.random() * 900) - 450 if inside else 0
            points[i, j] = (margin + i * step + dx, margin + j * step + dy)

    def height(triangle):
        x = sum(p[0] for p in triangle) / 300.0 / (n * step / 100.0)
        y = sum(p[1] for p in triangle) / 300.0 / (n * step / 100.0)
        return math.sin(5 * x) * math.cos(4 * y) + x * y

    bands = [(rgb, []) for rgb in PALETTE]
    for j in range(n):
        for i in range(n):
            a, b, c, d = points[i, j], points[i + 1, j], points[i + 1, j + 1], points[i, j + 1]
            pair = [(a, b, c), (a, c, d)] if rng.random() < 0.5 else [(a, b, d), (b, c, d)]
            for triangle in pair:
                band = min(len(PALETTE) - 1, max(0, int((height(triangle) + 1) * 2)))
                bands[band][1].append(list(triangle))
    side = (2 * margin + n * step) // 100
    write_figure("merge_surface.eps", "triangulated surface", side, side, bands)


def hexagons():
    """Flat-topped hexagons in columns, every other column half a row up, coloured by a smooth
    function of the centre."""
    cols, rows = 22, 20
    half_width, quarter_width, half_height = 1000, 500, 866  # side 10, height 17.32
    bands = [(rgb, []) for rgb in PALETTE[1:5]]
    for col in range(cols):
        for row in range(rows):
            cx = 2000 + col * 3 * quarter_width
            cy = 2000 + row * 2 * half_height + (col % 2) * half_height
            corners = [
                (cx + half_width, cy),
                (cx + quarter_width, cy + half_height),
                (cx - quarter_width, cy + half_height),
                (cx - half_width, cy),
                (cx - quarter_width, cy - half_height),
                (cx + quarter_width, cy - half_height),
            ]
            u, v = col / cols, row / rows
            value = math.sin(6 * u + 1) + math.cos(5 * v) + u
            band = min(len(bands) - 1, max(0, int(value + 1.2)))
            bands[band][1].append(corners)
    corners = [p for _, polygons in bands for hexagon in polygons for p in hexagon]
    width = (max(x for x, _ in corners) + min(x for x, _ in corners) + 99) // 100
    height = (max(y for _, y in corners) + min(y for _, y in corners) + 99) // 100
    write_figure("merge_hexagons.eps", "hexagon map", width, height, bands)


def squares():
    """Unit squares of side 16, each turning either way from any of its corners, in rings of
    colour around the middle."""
    rng = random.Random(2)
    n, side, margin = 24, 1600, 800
    bands = [(rgb, []) for rgb in PALETTE[0:4]]
    for j in range(n):
        for i in range(n):
            x, y = margin + i * side, margin + j * side
            corners = [(x, y), (x + side, y), (x + side, y + side), (x, y + side)]
            if rng.random() < 0.5:
                corners.reverse()
            start = int(rng.random() * 4)
            corners = corners[start:] + corners[:start]
            ring = max(abs(2 * i + 1 - n), abs(2 * j + 1 - n)) // 6
            bands[min(ring, len(bands) - 1)][1].append(corners)
    size = (2 * margin + n * side) // 100
    write_figure("merge_squares.eps", "squares of random orientation", size, size, bands)


def annulus():
    """A 16 by 16 block of squares of side 20 without its middle 6 by 6."""
    n, hole_from, hole_to, side, margin = 16, 5, 11, 2000, 1000
    polygons = []
    for j in range(n):
        for i in range(n):
            if hole_from <= i < hole_to and hole_from <= j < hole_to:
                continue
            x, y = margin + i * side, margin + j * side
            polygons.append([(x, y), (x + side, y), (x + side, y + side), (x, y + side)])
    size = (2 * margin + n * side) // 100
    write_figure("merge_annulus.eps", "annulus of squares", size, size, [(PALETTE[1], polygons)])


if __name__ == "__main__":
    surface()
    hexagons()
    squares()
    annulus()
