#!/usr/bin/env bash
# Regenerates the real-figure fixtures in this folder and examples/heatmap.eps with Debian's
# plotting software. The figures are drawn as many small polygons, each maker in its own words.
#
# Made with (Debian 12):
#   gnuplot-nox        5.4.4+dfsg1-2+b2
#   python3-matplotlib 3.6.3-1+b1      (run by /usr/bin/python3, Python 3.11.2)
#   r-base-core        4.2.2.20221110-2
#   python3-cairo      1.20.1-5+b1     (matplotlib's cairo backend)
#   r-base-core        4.2.2.20221110-2 (cairo 1.16.0 for cairo_ps; r-cran-lattice 0.20-45-3)
#   octave             7.3.0-2         (gl2ps 1.4.2; prints under xvfb-run, package xvfb)
#   gmt                6.4.0+dfsg-2
#   inkscape           1.2.2-2+deb12u1
#   poppler-utils      22.12.0-2+deb12u3 (pdftops)
#   ghostscript        10.0.0~dfsg-11+deb12u9 (eps2write; and to check that the figures render)
# Install: apt-get install -y --no-install-recommends gnuplot-nox python3-matplotlib \
#            python3-cairo r-base-core r-cran-lattice octave xvfb xauth gmt inkscape \
#            poppler-utils ghostscript
# Makers that stamp the time of day into a comment (cairo, gl2ps) get a fixed
# `%%CreationDate:` line afterwards; nothing else in their output is touched.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
py=/usr/bin/python3 # Debian's matplotlib belongs to the system Python

missing=()
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
command -v Rscript >/dev/null || missing+=(r-base-core)
command -v pdftops >/dev/null || missing+=(poppler-utils)
command -v gs >/dev/null || missing+=(ghostscript)
command -v octave >/dev/null || missing+=(octave)
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v gmt >/dev/null || missing+=(gmt)
command -v inkscape >/dev/null || missing+=(inkscape)
"$py" -c 'import cairo' 2>/dev/null || missing+=(python3-cairo)
Rscript -e 'library(lattice)' >/dev/null 2>&1 || missing+=(r-cran-lattice)
"$py" -c 'import matplotlib' 2>/dev/null || missing+=(python3-matplotlib)
if [ ${#missing[@]} -gt 0 ]; then
  echo "make_figures: missing packages: apt-get install -y ${missing[*]}" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=0 # fixed dates where the maker honours it

# pdftops writes each path as absolute `x y m x y l ... h f`.
pdf_to_eps() { pdftops -eps "$work/$1.pdf" "$here/$1.eps"; }

# Replaces the time of day a maker wrote into the DSC header.
fix_date() {
  local f
  for f in "$@"; do
    sed -i 's/^%%CreationDate: .*/%%CreationDate: (fixed)/' "$here/$f.eps"
  done
}

# --- gnuplot -------------------------------------------------------------------------------
cd "$here" # the PostScript terminal writes the output's name, as given, into the file
gnuplot <<EOF
# PostScript terminal: pm3d quadrilaterals in its own words (N = newpath moveto,
# h = three rlineto, closepath, fill and stroke), each after its own colour (g).
set term postscript eps color size 3in,2.4in font "Helvetica,14"
set output 'gnuplot_pm3d.eps'
set pm3d map
set isosamples 22,18
set samples 22,18
set palette maxcolors 6
unset key
splot [-3:3][-3:3] sin(x)*cos(y)

# A filled 3D surface, through PDF.
set term pdfcairo size 3in,2.4in font "DejaVu Sans,7"
set output '$work/gnuplot_surface.pdf'
unset colorbox
set pm3d at s depthorder
set view 55,35
set isosamples 16,16
set samples 16,16
set palette maxcolors 8
unset key
splot [-2:2][-2:2] exp(-x*x-y*y)*cos(2*x) with pm3d
unset output

# A heat map on a conic map projection, through PDF (examples/heatmap.eps).
reset
set term pdfcairo size 3in,2.4in font "DejaVu Sans,7"
set output '$work/heatmap.pdf'
set view map
set pm3d map corners2color c1
set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', 4 '#fde725')
set palette maxcolors 7
unset key
set size ratio -1
set xtics 10
set ytics 10
set cbtics 0.5
set urange [-30:27.5]
set vrange [20:62.5]
set samples 18
set isosamples 13
px(u,v) = (100-v)*sin(0.6*u*pi/180)
py(u,v) = -(100-v)*cos(0.6*u*pi/180)
pz(u,v) = sin((u+30)/10.0)*cos((v-20)/7.5) + 0.3*cos((u+v-10)/12.5)
splot '++' using (px(\$1,\$2)):(py(\$1,\$2)):(pz(\$1,\$2)) with pm3d
unset output
EOF
pdf_to_eps gnuplot_surface
pdftops -eps "$work/heatmap.pdf" "$examples/heatmap.eps"

# --- matplotlib ----------------------------------------------------------------------------
"$py" - "$here" "$work" <<'EOF'
import sys
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.tri as mtri
import numpy as np

here, work = sys.argv[1], sys.argv[2]
size = (3, 2.4)


def save(fig, name, eps=True, pdf=False):
    if eps:
        fig.savefig(f"{here}/{name}.eps")
    if pdf:
        fig.savefig(f"{work}/{name}_pdf.pdf")
    plt.close(fig)


# Heat map: every cell clipped, coloured and filled on its own (gsave ... fill grestore).
x = np.linspace(-3, 3, 15)
y = np.linspace(-3, 3, 11)
X, Y = np.meshgrid(x, y)
Z = np.round(3 * np.sin(X) * np.cos(Y)) / 3
fig, ax = plt.subplots(figsize=size)
ax.pcolormesh(X, Y, Z, shading="nearest", cmap="viridis")
save(fig, "mpl_pcolormesh")

# Filled contour bands with holes (a ring around each peak), with stroked contour lines.
x = np.linspace(-3, 3, 40)
X, Y = np.meshgrid(x, x)
Z = np.exp(-((X - 1) ** 2 + Y**2)) + np.exp(-((X + 1.2) ** 2 + (Y - 1) ** 2)) - 0.4 * np.exp(-(X**2 + (Y + 1.5) ** 2))
fig, ax = plt.subplots(figsize=size)
ax.contourf(X, Y, Z, levels=7, cmap="viridis")
ax.contour(X, Y, Z, levels=7, colors="k", linewidths=0.4)
save(fig, "mpl_contourf", pdf=True)

# Craters and hills: bands with holes, each ring drawn as one path of several subpaths, so that
# after pdftops a region with holes follows simple regions of the same colour: `A h f B h C h f`.
x = np.linspace(-3, 3, 30)
X, Y = np.meshgrid(x, x)
Z = np.zeros_like(X)
for cx, cy, crater in [(-2, -2, 1), (0, -2, 0), (2, -2, 1), (-2, 0, 0), (0, 0, 1), (2, 0, 0),
                       (-2, 2, 1), (0, 2, 0), (2, 2, 1)]:
    r2 = (X - cx) ** 2 + (Y - cy) ** 2
    Z += np.exp(-((np.sqrt(r2) - 0.5) ** 2) / 0.05) if crater else np.exp(-r2 / 0.3)
fig, ax = plt.subplots(figsize=size)
ax.contourf(X, Y, Z, levels=[0.3, 0.6, 1.0, 1.5], cmap="viridis")
save(fig, "mpl_craters", eps=False, pdf=True)

# Hexbin map: one hexagon procedure, translated, filled and stroked per bin.
rng = np.random.default_rng(3)
u = rng.normal(size=2000)
v = 0.5 * u + rng.normal(size=2000)
fig, ax = plt.subplots(figsize=size)
ax.hexbin(u, v, gridsize=10, bins="log", cmap="viridis")
save(fig, "mpl_hexbin", pdf=True)

# Triangulated mesh coloured per triangle, through PDF.
px = rng.uniform(-2, 2, 90)
py = rng.uniform(-2, 2, 90)
tri = mtri.Triangulation(px, py)
cx = px[tri.triangles].mean(axis=1)
cy = py[tri.triangles].mean(axis=1)
fig, ax = plt.subplots(figsize=size)
ax.tripcolor(tri, facecolors=np.round(2 * np.sin(cx) * np.cos(cy)), cmap="viridis")
save(fig, "mpl_tripcolor", eps=False, pdf=True)

# Polar heat map through PDF: cells are open paths filled with `f` alone.
th = np.linspace(0, 2 * np.pi, 19)
r = np.linspace(0.2, 1, 7)
T, R = np.meshgrid(th, r)
fig = plt.figure(figsize=(2.4, 2.4))
ax = fig.add_subplot(projection="polar")
ax.grid(False)
ax.set_yticklabels([])
ax.pcolormesh(T, R, np.round(2 * np.sin(2 * T) * R)[:-1, :-1], shading="flat", cmap="magma")
save(fig, "mpl_polar", eps=False, pdf=True)
EOF
for name in mpl_contourf_pdf mpl_craters_pdf mpl_hexbin_pdf mpl_tripcolor_pdf mpl_polar_pdf; do
  pdf_to_eps "$name"
done

# --- R -------------------------------------------------------------------------------------
# R's PostScript device defines `l` as rlineto: every point after the first is relative.
Rscript - "$here" "$work" <<'EOF' >/dev/null
here <- commandArgs(trailingOnly = TRUE)[1]
work <- commandArgs(trailingOnly = TRUE)[2]
eps <- function(name, ...) {
  postscript(file.path(here, paste0(name, ".eps")), width = 3, height = 2.4, pointsize = 7,
             horizontal = FALSE, onefile = FALSE, paper = "special", ...)
}

# Filled contour bands: np x y m dx dy l ... cp p2 (fill), colour set only when it changes.
eps("r_filled_contour")
v <- volcano[seq(1, 87, 3), seq(1, 61, 3)]
filled.contour(v, nlevels = 7, color.palette = terrain.colors)
dev.off()

# A perspective surface, each facet filled and stroked: ... cp p3.
eps("r_persp")
par(mar = c(0.5, 0.5, 0.5, 0.5))
x <- seq(-2, 2, length = 16)
z <- outer(x, x, function(a, b) exp(-(a^2 + b^2)))
persp(x, x, z, theta = 30, phi = 30, col = "lightblue", border = "grey30", box = FALSE)
dev.off()

# Stroked ticks on all four sides and a rug: np x y m dx dy l o, two-point open paths; through
# PDF the same ticks are absolute, x y m x y l S.
ticks <- function() {
  par(mar = c(2, 2, 0.5, 0.5), tcl = -0.3)
  set.seed(2)
  w <- cumsum(rnorm(60))
  plot(w, type = "n", axes = FALSE)
  box()
  axis(1, at = seq(0, 60, 2), labels = FALSE)
  axis(2, at = pretty(w, 20), labels = FALSE)
  axis(3, at = seq(0, 60, 2), labels = FALSE)
  axis(4, at = pretty(w, 20), labels = FALSE)
  rug(w, side = 2)
  lines(w)
  dev.off()
}
eps("r_ticks")
ticks()
pdf(file.path(work, "r_ticks_pdf.pdf"), width = 3, height = 2.4, pointsize = 7, colormodel = "rgb")
ticks()

# A heat map of rectangles drawn by the device's rectangle word: x y w h r p2.
eps("r_image")
par(mar = c(2, 2, 0.5, 0.5))
image(seq(-3, 3, length = 16), seq(-3, 3, length = 12),
      outer(seq(-3, 3, length = 16), seq(-3, 3, length = 12), function(a, b) sin(a) * cos(b)),
      col = terrain.colors(6), xlab = "", ylab = "")
dev.off()
EOF
pdf_to_eps r_ticks_pdf

# --- R: rectangles and cairo -----------------------------------------------------------------
# The same heat map three ways: through PDF (`x y w h re f`), and by cairo_ps (each cell
# clipped on its own: `Q q x y w h re W n r g b rg x y w h re f`); lattice's levelplot through
# PDF; and filled.contour by cairo_ps, whose polygons end `h x y m f`.
Rscript - "$here" "$work" <<'EOF' >/dev/null
library(lattice)
here <- commandArgs(trailingOnly = TRUE)[1]
work <- commandArgs(trailingOnly = TRUE)[2]
heat <- function() {
  par(mar = c(2, 2, 0.5, 0.5))
  x <- seq(-3, 3, length = 30)
  y <- seq(-3, 3, length = 24)
  image(x, y, outer(x, y, function(a, b) round(2 * sin(a) * cos(b))),
        col = terrain.colors(5), xlab = "", ylab = "")
}
levels <- function() {
  g <- expand.grid(x = seq(-3, 3, length = 28), y = seq(-3, 3, length = 22))
  g$z <- round(2 * sin(g$x) * cos(g$y))
  print(levelplot(z ~ x * y, g, cuts = 4, col.regions = terrain.colors(5), colorkey = FALSE,
                  xlab = NULL, ylab = NULL))
}
contour <- function() {
  filled.contour(volcano[seq(1, 87, 3), seq(1, 61, 3)], nlevels = 7,
                 color.palette = terrain.colors)
}
to_pdf <- function(name, draw) {
  pdf(file.path(work, paste0(name, ".pdf")), width = 3, height = 2.4, pointsize = 7,
      colormodel = "rgb")
  draw()
  dev.off()
}
to_cairo <- function(name, draw) {
  cairo_ps(file.path(here, paste0(name, ".eps")), width = 3, height = 2.4, pointsize = 7,
           onefile = FALSE)
  draw()
  dev.off()
}
to_pdf("r_image_pdf", heat)
to_pdf("r_levelplot_pdf", levels)
to_cairo("r_image_cairo", heat)
to_cairo("r_filled_contour_cairo", contour)
EOF
pdf_to_eps r_image_pdf
pdf_to_eps r_levelplot_pdf
fix_date r_image_cairo r_filled_contour_cairo

# --- gnuplot: tiles and boxes ------------------------------------------------------------------
# A heat map `with image pixels` (one rectangle per pixel) and a bar chart of touching boxes,
# through PDF and by epscairo (`x y w h re f`); the boxes again by the PostScript terminal
# (`d x y w h BoxColFill`, a colour before each); a pm3d map by epscairo.
gnuplot <<EOF
f(x,y) = floor(2.5*sin(x)*cos(y))
set samples 36,28
set isosamples 36,28
set table \$grid
splot [-3:3][-3:3] '++' using 1:2:(f(\$1,\$2))
unset table
tiles = "unset key; unset colorbox; set palette maxcolors 5; plot [-3:3][-3:3] \$grid using 1:2:3 with image pixels"
boxes = "reset; unset key; set style fill solid 1.0 noborder; set boxwidth 1.0; set samples 301; plot [0:300][0:1.2] '+' using 1:(0.2+floor(4*sin(\$1/30)**2)/4.0):(1+floor(3*sin(\$1/30)**2)) with boxes lc variable"

set term pdfcairo size 3in,2.4in font "DejaVu Sans,7"
set output '$work/gnuplot_tiles_pdf.pdf'
eval tiles
set output '$work/gnuplot_boxes_pdf.pdf'
eval boxes
set term epscairo size 3in,2.4in font "DejaVu Sans,7"
set output '$here/gnuplot_tiles_cairo.eps'
eval tiles
set output '$here/gnuplot_boxes_cairo.eps'
eval boxes
set term postscript eps color size 3in,2.4in font "Helvetica,14"
set output 'gnuplot_boxes.eps'
eval boxes
set term epscairo size 3in,2.4in font "DejaVu Sans,7"
set output '$here/gnuplot_pm3d_cairo.eps'
reset
unset key
unset colorbox
set pm3d map corners2color c1
set palette maxcolors 6
set isosamples 30,24
set samples 30,24
splot [-3:3][-3:3] floor(3*sin(x)*cos(y))
unset output
EOF
pdf_to_eps gnuplot_tiles_pdf
pdf_to_eps gnuplot_boxes_pdf
fix_date gnuplot_tiles_cairo gnuplot_boxes_cairo gnuplot_pm3d_cairo

# --- Octave --------------------------------------------------------------------------------
# gl2ps writes each triangle as `x1 y1 x2 y2 x3 y3 T` (/T {newpath moveto lineto lineto
# closepath fill}), a colour (`r g b C`) where it changes: a flat pcolor map (also through PDF:
# `x y m x y l x y l f`), and a depth-sorted surf whose mesh lines (`x y LS x y LE`) come
# between the triangles.
cat >"$work/octave.m" <<EOF
graphics_toolkit("qt");
function fig = new_figure()
  fig = figure("visible", "off", "position", [0 0 300 240], "paperunits", "inches", ...
               "papersize", [3 2.4], "paperposition", [0 0 3 2.4]);
end
f = new_figure();
[x, y] = meshgrid(linspace(-3, 3, 25));
pcolor(x, y, round(2 * sin(x) .* cos(y)));
shading flat; colormap(viridis(5)); axis tight;
print(f, "-depsc", "$here/oct_pcolor.eps");
print(f, "-dpdf", "$work/oct_pcolor_pdf.pdf");
f = new_figure();
[x, y] = meshgrid(linspace(-2, 2, 14));
surf(x, y, round(3 * exp(-x.^2 - y.^2) .* cos(2 * x)) / 3);
colormap(jet(6)); view(30, 40);
print(f, "-depsc", "$here/oct_surf.eps");
print(f, "-dpdf", "$work/oct_surf_pdf.pdf");
EOF
xvfb-run -a octave --no-gui --norc -q "$work/octave.m" >/dev/null 2>&1
pdf_to_eps oct_pcolor_pdf
# Through PDF the surf's triangles are open, `m l l f`, filled in `[r g b] sc` while the mesh
# lines between them are stroked in `[0 0 0] SC`: the stroke colour is often the current one
# when a run of triangles of an unchanged fill colour begins.
pdf_to_eps oct_surf_pdf
fix_date oct_pcolor oct_surf

# --- Ghostscript ---------------------------------------------------------------------------
# eps2write turns R's image() heat map into PDF operators (`x y w h re` `f`) inside a
# `stream` of a counted /Length that its prologue reads: the page text cannot change length.
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=eps2write -o "$here/r_image_eps2write.eps" "$here/r_image.eps"
# The same for the Octave surf's PDF: its triangles, `m l l f`, only inside the counted stream.
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=eps2write -o "$here/oct_surf_eps2write.eps" \
  "$work/oct_surf_pdf.pdf"

# --- matplotlib: tripcolor by its PostScript backend, by cairo and through Inkscape ----------
# One triangulated map, coloured per face: matplotlib's own EPS (every triangle in the same frame,
# `gsave w h x y clipbox ... cl r g b setrgbcolor fill grestore`); the cairo backend, which writes
# PostScript only (`... h x y m f`); and its SVG exported by Inkscape as EPS (cairo again, each
# triangle in `q clip q ... Q Q`) and as PDF (then `q q cm re W q ... h f Q Q Q` after pdftops).
"$py" - "$here" "$work" <<'EOF'
import sys
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.tri as mtri
import numpy as np

here, work = sys.argv[1], sys.argv[2]
matplotlib.rcParams["svg.hashsalt"] = "tilefuse"
rng = np.random.default_rng(5)
px = rng.uniform(-2, 2, 200)
py = rng.uniform(-2, 2, 200)
tri = mtri.Triangulation(px, py)
cx = px[tri.triangles].mean(axis=1)
cy = py[tri.triangles].mean(axis=1)
fig, ax = plt.subplots(figsize=(3, 2.4))
ax.tripcolor(tri, facecolors=np.round(1.5 * np.sin(cx) * np.cos(cy)), cmap="viridis")
fig.savefig(f"{here}/mpl_tripcolor.eps")
fig.savefig(f"{here}/mpl_tripcolor_cairo.eps", format="ps", backend="cairo")
fig.savefig(f"{work}/tripcolor.svg", metadata={"Date": None})
plt.close(fig)
EOF
inkscape --export-type=eps --export-filename="$here/ink_tripcolor.eps" "$work/tripcolor.svg" 2>/dev/null
inkscape --export-type=pdf --export-filename="$work/ink_tripcolor_pdf.pdf" "$work/tripcolor.svg" 2>/dev/null
pdf_to_eps ink_tripcolor_pdf
fix_date mpl_tripcolor_cairo ink_tripcolor

# --- gnuplot: relative points and a cairo surface ----------------------------------------------
# A map of hexagons and a triangulated grid `with filledcurves` by the PostScript terminal (`v g
# gsave x y N dx dy V ... 1 PolyFill`; quadrilaterals would be `h`, filled and then stroked), the
# grid again at half density (`0.5 PolyFill`), and the pm3d surface of gnuplot_surface.eps by
# epscairo (`... h x y m f`).
awk 'BEGIN {
  for (j = 0; j < 12; j++) for (i = 0; i < 16; i++) {
    z = int(2 * sin(i / 4.0) * cos(j / 3.0) + 2)
    printf("%d %d %d\n%d %d %d\n%d %d %d\n\n", i, j, z, i + 1, j, z, i + 1, j + 1, z)
    printf("%d %d %d\n%d %d %d\n%d %d %d\n\n", i, j, z, i + 1, j + 1, z, i, j + 1, z)
  }
}' >"$work/triangles.dat"
awk 'BEGIN {
  for (j = 0; j < 14; j++) for (i = 0; i < 18; i++) {
    cx = i * 1.5; cy = j * sqrt(3) + (i % 2) * sqrt(3) / 2
    z = int(2.5 * sin(cx / 5) * cos(cy / 5) + 2.5)
    for (k = 0; k < 6; k++) {
      a = k * 3.14159265358979 / 3
      printf("%.4f %.4f %d\n", cx + cos(a), cy + sin(a), z)
    }
    printf("\n")
  }
}' >"$work/hexagons.dat"
gnuplot <<EOF
set term postscript eps color size 3in,2.4in font "Helvetica,14"
set output 'gnuplot_hexagons.eps'
unset key
unset colorbox
set palette maxcolors 5
set style fill solid 1.0 noborder
plot '$work/hexagons.dat' using 1:2:3 with filledcurves closed fc palette
set output 'gnuplot_triangles.eps'
plot [0:16][0:12] '$work/triangles.dat' using 1:2:3 with filledcurves closed fc palette
set output 'gnuplot_triangles_half.eps'
set style fill solid 0.5 noborder
replot
set term epscairo size 3in,2.4in font "DejaVu Sans,7"
set output 'gnuplot_surface_cairo.eps'
reset
unset key
unset colorbox
set pm3d at s depthorder
set view 55,35
set isosamples 24,24
set samples 24,24
set palette maxcolors 6
splot [-2:2][-2:2] exp(-x*x-y*y)*cos(2*x) with pm3d
unset output
EOF
fix_date gnuplot_surface_cairo

# --- GMT -----------------------------------------------------------------------------------
# GMT draws in integer units of 1/1200 inch with relative offsets: grdview's cells, cut along the
# colour boundaries, as `dxk dyk ... dx1 dy1 k x y SP`, `{r g b C} FS` where the colour changes;
# polygons of `plot -L` as `/FO {P}! ... SP /FO {fs os}! FO` (hexagons) or `/FO {P}! x y M dx dy D
# ... P FO /FO {fs os}! FO` (squares); a triangulation of one colour by `plot -G` (triangles, as
# the hexagons); and grdview's map through PDF. GMT marks its EPS
# `%!PS-Adobe-3.0` without `EPSF`, so Ghostscript does not crop it to its bounding box.
awk 'BEGIN {
  for (j = 0; j < 22; j++) for (i = 0; i < 22; i++) {
    cx = i * 1.5; cy = j * sqrt(3) + (i % 2) * sqrt(3) / 2
    printf("> -Z%d\n", int(2.5 * sin(cx / 5) * cos(cy / 5) + 2.5))
    for (k = 0; k < 6; k++) {
      a = k * 3.14159265358979 / 3
      printf("%.4f %.4f\n", cx + cos(a), cy + sin(a))
    }
  }
}' >"$work/hexagons.txt"
awk 'BEGIN {
  for (j = 0; j < 14; j++) for (i = 0; i < 14; i++) {
    printf("> -Z%d\n", int(2.5 + 2.4 * sin(i / 3.0) * cos(j / 3.0)))
    for (k = 0; k < 6; k++) printf("%.4f %.4f\n", i + k / 6, j)
    for (k = 0; k < 6; k++) printf("%.4f %.4f\n", i + 1, j + k / 6)
    for (k = 0; k < 6; k++) printf("%.4f %.4f\n", i + 1 - k / 6, j + 1)
    for (k = 0; k < 6; k++) printf("%.4f %.4f\n", i, j + 1 - k / 6)
  }
}' >"$work/squares.txt"
awk 'BEGIN {
  for (j = 0; j < 16; j++) for (i = 0; i < 16; i++)
    printf("%.3f %.3f\n", i + 0.3 * sin(7 * i + 3 * j), j + 0.3 * cos(5 * i + 11 * j))
}' >"$work/mesh.xy"
(
  cd "$work"
  export HOME="$work" GMT_TMPDIR="$work" GMT_SESSION_NAME=figures
  gmt grdmath -R-3/3/-3/3 -I0.25 X SIN Y COS MUL 2 MUL RINT = waves.nc
  gmt makecpt -Cviridis -T-2.5/2.5/1 >waves.cpt
  gmt makecpt -Cviridis -T0/5/1 >levels.cpt
  gmt begin gmt_grdview eps
  gmt grdview waves.nc -R-3/3/-3/3 -JX2.6i/2i -Cwaves.cpt -Qs -Ba1 -BWSen
  gmt end
  gmt begin gmt_grdview_pdf pdf
  gmt grdview waves.nc -R-3/3/-3/3 -JX2.6i/2i -Cwaves.cpt -Qs -Ba1 -BWSen
  gmt end
  gmt begin gmt_hexagons eps
  gmt plot hexagons.txt -R-1.5/33/-1.5/39 -JX2.4i/2.6i -Clevels.cpt -L -B0
  gmt end
  gmt begin gmt_squares eps
  gmt plot squares.txt -R-0.5/14.5/-0.5/14.5 -JX2.4i -Clevels.cpt -L
  gmt end
  gmt triangulate mesh.xy -S -R-0.5/15.5/-0.5/15.5 >triangles.txt
  gmt begin gmt_triangles eps
  gmt plot triangles.txt -R-0.5/15.5/-0.5/15.5 -JX2.4i -Gorange
  gmt end
) >/dev/null
mv "$work/gmt_grdview.eps" "$work/gmt_hexagons.eps" "$work/gmt_squares.eps" \
  "$work/gmt_triangles.eps" "$here/"
pdf_to_eps gmt_grdview_pdf
fix_date gmt_grdview gmt_hexagons gmt_squares gmt_triangles

# Every figure must render.
for f in "$here"/*.eps "$examples/heatmap.eps"; do
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -dEPSCrop "$f" || {
    echo "make_figures: $f does not render" >&2
    exit 1
  }
done
ls -l "$here"/*.eps "$examples/heatmap.eps"
