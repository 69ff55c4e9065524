#!/usr/bin/env python3
"""Makes the seed corpus from the test fixtures: each seed is one settings byte (see
settings_for in pipeline_check.h) followed by an input file, a cut of a figure, or random tiles
(settings bit 7, see polygons_text). With the argument "forms" it only writes the seeds for the
polygon forms of a file's own words (forms_*), with "windows" only those for the token reader's
windows (windows_*)."""
import pathlib
import random
import shutil
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus" / "seeds"

# Settings bytes: m from bits 0-2, min_sep_toks from bits 3-4, -r bit 5, -v bit 6.
option_bytes = {"-r": 0x20, "-v": 0x40, "-rv": 0x60, "-m3": 0x04, "-m40": 0x07, "-s1": 0x10}


def settings_byte(case):
    args = case / "args"
    words = args.read_text().split() if args.exists() else []
    byte = 0
    for word in words:
        byte |= option_bytes.get(word, 0)
    return byte


def figure_cut(text):
    """The head of the figure, a stretch from its middle and its tail: prologue, polygons and
    trailer in a few kilobytes."""
    lines = text.splitlines(keepends=True)
    middle = len(lines) // 2
    return "".join(lines[:60] + lines[middle:middle + 120] + lines[-5:])


def all_seeds():
    if corpus.exists():
        shutil.rmtree(corpus)
    corpus.mkdir(parents=True)
    for case in sorted((root / "tests" / "e2e").iterdir()):
        source = case / "input.eps"
        if source.exists():
            data = bytes([settings_byte(case)]) + source.read_bytes()
            (corpus / f"e2e_{case.name}").write_bytes(data)
    for i, figure in enumerate(sorted((root / "tests" / "figures").glob("*.eps"))):
        cut = figure_cut(figure.read_text(encoding="latin-1")).encode("latin-1")
        byte = 0x20 if i % 2 else 0x00
        (corpus / f"figure_{figure.stem}").write_bytes(bytes([byte]) + cut)
    # GMT's words, which the page redefines around its polygons: the figures' cuts lose them.
    gmt_words = (
        "/! {bind def} bind def /# {load def}! /C /setrgbcolor # /D /rlineto # /F /fill #\n"
        "/L /lineto # /M /moveto # /N /newpath # /P /closepath # /S /stroke # /U /grestore #\n"
        "/V /gsave # /edef {exch def}! /FS {/fc edef /fs {V fc F U} def}! /FQ {/fs {} def}!\n"
        "/O0 {/os {N} def}! /O1 {/os {P S} def}! /FO {fs os}! /SP {M {D} repeat FO}!\nFQ O0\n")
    gmt_pages = [
        "{1 0 0 C} FS\n-10 0 0 10 10 0 3 0 0 SP\n-10 0 0 10 10 0 3 10 0 SP\n"
        "{0 0 1 C} FS\n-10 0 0 10 10 0 3 0 10 SP\n-10 0 0 10 10 0 3 10 10 SP\n",
        "{1 0 0 C} FS\n/FO {P}!\n-10 0 0 10 10 0 3 0 0 SP\n/FO {fs os}!\nFO\n"
        "/FO {P}!\n-10 0 0 10 10 0 3 10 0 SP\n/FO {fs os}!\nFO\n",
        "{1 0 0 C} FS\n/FO {P}!\n0 0 M\n10 0 D\n0 10 D\n-10 0 D\nP\nFO\n/FO {fs os}!\nFO\n"
        "/FO {P}!\n10 0 M\n10 0 D\n0 10 D\n-10 0 D\nP\nFO\n/FO {fs os}!\nFO\n",
    ]
    for i, page in enumerate(gmt_pages):
        (corpus / f"gmt_words_{i}").write_bytes(bytes([0x20 * (i % 2)]) + (gmt_words + page).encode())
    rng = random.Random(7)
    for i, byte in enumerate([0x80, 0x80, 0x83, 0x84, 0xa0, 0xc0, 0x90, 0x85]):
        tiles = bytes(rng.randrange(256) for _ in range(rng.choice([16, 40, 100, 200])))
        (corpus / f"tiles_{i}").write_bytes(bytes([byte]) + tiles)

# The figures whose own words draw their polygons: the whole prologue, since the forms are learnt
# from its definitions, the first stretch of polygons and the trailer; plain and with -r.
form_figures = ["gmt_squares", "gmt_hexagons", "gmt_triangles", "gmt_grdview", "gnuplot_hexagons",
                "gnuplot_triangles", "gnuplot_boxes"]
form_polygon = re.compile(r" (SP|PolyFill|BoxColFill)$|^/FO \{P\}!$")


def form_cut(text):
    lines = text.splitlines(keepends=True)
    first = next(i for i, line in enumerate(lines) if form_polygon.search(line.rstrip("\r\n")))
    start = max(0, first - 10)
    return "".join(lines[:start] + lines[start:start + 80] + lines[-6:])


# Small pages of gnuplot's words: frames that restore the graphics state around each polygon.
gnuplot_words = (
    "%!PS-Adobe-2.0 EPSF-2.0\n/gnudict 256 dict def\ngnudict begin\n"
    "/M {moveto} bind def /L {lineto} bind def /V {rlineto} bind def\n"
    "/N {newpath moveto} bind def /Z {closepath} bind def /C {setrgbcolor} bind def\n"
    "/f {rlineto fill} bind def /g {setgray} bind def\n"
    "/Rec {newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def\n"
    "/Density {\n  /Fillden exch def\n  currentrgbcolor\n"
    "  /ColB exch def /ColG exch def /ColR exch def\n"
    "  /ColR ColR Fillden mul Fillden sub 1 add def\n"
    "  /ColG ColG Fillden mul Fillden sub 1 add def\n"
    "  /ColB ColB Fillden mul Fillden sub 1 add def\n  ColR ColG ColB setrgbcolor} def\n"
    "/BoxColFill {gsave Rec PolyFill} def\n/PolyFill {gsave Density fill grestore grestore} def\n"
    "end\n%%EndProlog\ngnudict begin\ngsave\n")
gnuplot_pages = [
    ".5 g gsave 100 100 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
    ".5 g gsave 110 100 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
    "1 g gsave 100 110 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n",
    "0.5 0 0 C\n1.000 0 0 10 20 BoxColFill\n0.5 0 0 C\n1.000 10 0 10 20 BoxColFill\n"
    "0 0 1 C\n1.000 20 0 10 20 BoxColFill\n",
    "1 g gsave 5 5 N 10 0 V -10 10 V 1 PolyFill\n1 g gsave 15 5 N 0 10 V -10 0 V 1 PolyFill\n"
    "1 g gsave 15 5 N 10 0 V -10 10 V 1 PolyFill\n",
]


def form_seeds():
    for stale in corpus.glob("forms_*"):
        stale.unlink()
    for name in form_figures:
        source = root / "tests" / "figures" / f"{name}.eps"
        cut = form_cut(source.read_text(encoding="latin-1")).encode("latin-1")
        for byte, tag in [(0x00, ""), (0x20, "_r")]:
            (corpus / f"forms_{name}{tag}").write_bytes(bytes([byte]) + cut)
    for i, page in enumerate(gnuplot_pages):
        text = (gnuplot_words + page + "grestore\nend\nshowpage\n").encode()
        for byte, tag in [(0x00, ""), (0x20, "_r")]:
            (corpus / f"forms_gnuplot_words_{i}{tag}").write_bytes(bytes([byte]) + text)


def window_text(rng, lines):
    """Squares in a row, one to a line, with runs of spaces of every length between their tokens
    (so that texts, spaces and line ends fall at every place of the reader's 64-byte windows),
    line ends with and without carriage returns, lone carriage returns, blank lines and braces."""
    ends = ["\n", "\r\n", "   \r\n", "  \n", "\n\n", "\n  \n", "\r\n\r\n", " {}\n"]
    text = "%!PS-Adobe-3.0 EPSF-3.0\n"
    for i in range(lines):
        x = 10 * (i % 6)
        words = [str(x), "0", "m", str(x + 10), "0", "l", str(x + 10), "10.5", "l", str(x),
                 "10.5", "l", "h", "f"]
        line = ""
        for word in words:
            line += word + " " * (1 if rng.random() < 0.85 else rng.randint(2, 66))
        if rng.random() < 0.1:
            line += "x\ry "
        text += line.rstrip(" ") + rng.choice(ends)
    return text + "showpage\n"


def window_seeds():
    """Inputs for the reader's windows, short enough for a run with a small -max_len."""
    rng = random.Random(64)
    for i in range(6):
        text = window_text(rng, 3 + i).encode()
        (corpus / f"windows_{i}").write_bytes(bytes([0x20 if i % 2 else 0x00]) + text)


if len(sys.argv) > 1 and sys.argv[1] == "forms":
    form_seeds()
elif len(sys.argv) > 1 and sys.argv[1] == "windows":
    window_seeds()
else:
    all_seeds()
    form_seeds()
    window_seeds()
