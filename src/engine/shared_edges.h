// A quick test of whether a group's paths share any edge at all, before the engine indexes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paths/ps_point.h"
#include "queues/ps_path_queue.h"

namespace tilefuse {

// The same for an edge and its reverse: the two end points' keys, the lesser first, mixed into
// 64 bits. Two edges on one edge always have the same fingerprint; two others rarely do.
std::uint64_t edge_fingerprint(const ps_point& p1, const ps_point& p2);

// Whether two edges of the paths in the first `strata` queues of the chain from `first` may lie
// on one edge, in either direction (of two paths, or twice in one ring). False only when no two
// do: then no path of those strata can ever have a partner, for a merge needs a shared edge, and
// only a merge changes a ring. An edge index of a group of scattered markers costs more memory
// than all its points; this test costs about 2 bytes an edge for as long as it runs, and a group
// of neighbours, which share edges from their first paths on, ends it after a few thousand edges.
// `edges` is the number of edges of those paths, which the test makes room for.
bool may_share_an_edge(const ps_path_queue* first, std::int64_t strata, std::size_t edges);

}  // namespace tilefuse
