#!/usr/bin/env bash
# Renders two EPS files with Ghostscript and counts the pixels in which they differ.
# Antialiasing is off so that equal areas give equal pixels; a rewritten figure may still differ
# along a few edges, hence the allowance of 1 pixel in 10,000.
#
# Usage: tests/render/render_compare.sh a.eps b.eps [dpi]
# Prints "<differing> of <total> pixels differ"; exits 0 when at most 1 in 10,000 differ,
# 1 when more differ or the pages differ in size, 2 on a usage or rendering error.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 a.eps b.eps [dpi]" >&2
  exit 2
fi
dpi=${3:-150}
command -v gs >/dev/null || { echo "render_compare: gs not found (apt-get install ghostscript)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {
  if ! gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r"$dpi" -dGraphicsAlphaBits=1 \
    -dTextAlphaBits=1 -dEPSCrop -sOutputFile="$2" "$1" >"$work/gs.log" 2>&1; then
    echo "render_compare: gs failed on $1:" >&2
    cat "$work/gs.log" >&2
    exit 2
  fi
}
render "$1" "$work/a.ppm"
render "$2" "$work/b.ppm"

exec python3 - "$work/a.ppm" "$work/b.ppm" <<'EOF'
import sys


def read_ppm(path):
    """Width, height and RGB bytes of a binary PPM (P6, maxval < 256)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) > 255:
        sys.exit(f"render_compare: {path} is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + 3 * width * height]
    return width, height, pixels


def differing_pixels(a, b):
    """Pixels whose RGB triples differ, comparing in 3-byte steps over large slices."""
    count = 0
    step = 3 * 4096
    for start in range(0, len(a), step):
        sa, sb = a[start:start + step], b[start:start + step]
        if sa == sb:
            continue
        for i in range(0, len(sa), 3):
            if sa[i:i + 3] != sb[i:i + 3]:
                count += 1
    return count


wa, ha, pa = read_ppm(sys.argv[1])
wb, hb, pb = read_ppm(sys.argv[2])
if (wa, ha) != (wb, hb):
    print(f"pages differ in size: {wa}x{ha} and {wb}x{hb}")
    sys.exit(1)
total = wa * ha
diff = differing_pixels(pa, pb)
print(f"{diff} of {total} pixels differ")
sys.exit(0 if diff * 10000 <= total else 1)
EOF
