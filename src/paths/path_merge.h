// Joining two polygons along an edge they have in common.
#pragma once

#include "paths/ps_path.h"

namespace tilefuse {

// Joins `b` into `a` along a's edge from its `current` P1 to P2 and b's opposite edge from its
// `current` Q1 (P2's keys) to Q2 (P1's keys): P1 and Q1 are released, the point before P1 is
// linked to Q2 and the point before Q1 to P2. The ring then runs from P2 round a's remaining
// points to Q2 and round b's remaining points back to P2; a's `current` is P2, n_points the sum
// less 2, the box the union of both and its source none. No point is added and none is cleaned up:
// the caller removes what the join leaves collinear or coincident.
//
// `b`'s record is released and the pointer becomes null. Relinks in constant time. The edges
// must coincide as stated (compare, and reverse `b` with a step back when they ran the same way).
void merge_postscript_paths(ps_path*& a, ps_path*& b);

}  // namespace tilefuse
