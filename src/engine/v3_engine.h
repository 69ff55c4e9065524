// The merge engine: neighbouring polygons of a group merged stratum by stratum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "queues/ps_path_queue.h"

namespace tilefuse {

// Works the chain of strata headed by `q` (as stratify leaves it, with at least one path) from
// the triangles upward. Each path taken from the stratum being worked is merged with the first
// partner found, searching every stratum up to that one from its first path, and then, once the
// path has grown, the paths of that stratum that found no partner; it keeps merging while it is
// no larger than the stratum, and otherwise moves up to the stratum of its new count (created at
// the end of the chain if missing). The paths that found no partner become the finished stratum.
// The partner is found by looking up the edges of the path in hand in an index of the group's
// edges, and is exactly the one that comparing path after path in that order would reach first;
// the work is therefore in proportion to the points walked, not to the paths of the group.
//
// With `m` of 1 or more the work ends before the first stratum of more than `m` points (the
// triangles are always worked); with `m` of 0 or less every stratum is. On return every path is
// in the stratum of its point count and q's own list is still empty.
//
// Console: a "  Processing " line, then a progress line that overwrites the line above it
// (escape, "[1A") at every pass while the merger count is a multiple of 100. A merger that
// leaves fewer than 3 points throws fatal_error("... collapsed path!"); the path in hand and the
// engine's own queue are released first, the chain keeps the rest.
void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console);

// The point count of the last stratum that v3_process works with `m`.
std::int32_t last_worked_stratum(std::int32_t m);

// All that v3_process does for a chain whose paths share no edge, no two of them and none twice
// in one ring, `paths_worked` being the paths of the strata it works: it writes its console
// lines, and leaves every path where it is.
void write_passes_without_partners(std::size_t paths_worked, std::ostream& console);

// The same, the rings of the next paths of the stratum being worked loaded ahead of their turn
// when the group has at least `points_loaded_ahead` points; v3_process does so for groups far
// larger than the caches. Loading ahead changes nothing but the time taken.
void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console,
                std::size_t points_loaded_ahead);

}  // namespace tilefuse
