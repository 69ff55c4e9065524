// Finding an edge that two polygons have in common.
#pragma once

#include "paths/ps_path.h"

namespace tilefuse {

// Looks for an edge of `a` (a point and its `next`) that coincides with an edge of `b`, comparing
// keys only. a's edges are tried in ring order from its `current`, for each of them b's edges in
// ring order from its `current`, and for each pair the same-direction test before the opposite
// one; the first coinciding pair decides. On a match `matched` is true, `opposite` tells whether
// the two edges run opposite ways, and each cursor is left on the first point of its edge.
//
// Boxes that are disjoint (touching is not disjoint) give no match at once. A pair of polygons
// that lie on the same side of the coinciding edge overlaps rather than adjoins, and is no match
// either: their signed areas, that of `b` turned to a's sense of the edge, are both non-zero and
// of different signs. Whenever there is no match, both flags are false and both cursors are on
// the points they were on at entry.
void compare_postscript_paths(ps_path& a, ps_path& b, bool& matched, bool& opposite);

}  // namespace tilefuse
