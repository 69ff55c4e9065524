#!/usr/bin/env bash
# Makes the README's pictures from examples/heatmap.eps (a gnuplot heat map through PDF and
# pdftops): the whole figure, and one patch of it before and after `tilefuse -r`, each rendered
# by Ghostscript as a viewer shows it, with antialiasing on. The patch is 1 x 0.75 inches of the
# figure at 288 dpi, a 72-dpi page seen at 400%.
# Usage: docs/make_pictures.sh [path/to/tilefuse]   (default: build/tilefuse)
set -euo pipefail
cd "$(dirname "$0")/.."
tilefuse=$(realpath "${1:-build/tilefuse}")
[ -x "$tilefuse" ] || { echo "make_pictures: no program at $tilefuse (build it first)" >&2; exit 1; }
command -v gs >/dev/null || { echo "make_pictures: needs Ghostscript (gs)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/heatmap.eps "$work/heatmap.eps"
(cd "$work" && "$tilefuse" -q -r heatmap.eps)

render() { # input output resolution [PostScript that sets up the page]
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r"$3" -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
    -sOutputFile="$2" ${4:+-c "$4"} ${4:+-f} "$1"
}
patch='<< /PageSize [72 54] /Install {-70 -60 translate} >> setpagedevice'
# The whole figure with the patch outlined in red.
outline='<< /PageSize [216 172] /EndPage { exch pop 2 ne dup { gsave initgraphics 1 0 0 setrgbcolor
  1 setlinewidth 70 60 72 54 rectstroke grestore } if } >> setpagedevice'
render "$work/heatmap.eps" docs/heatmap.png 96 "$outline"
render "$work/heatmap.eps" docs/heatmap_patch_before.png 288 "$patch"
render "$work/heatmap_r.eps" docs/heatmap_patch_after.png 288 "$patch"
ls -l docs/heatmap*.png
