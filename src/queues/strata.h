// Splitting a group's queue into strata by point count, and joining the strata back.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "queues/ps_path_queue.h"

namespace tilefuse {

// A chain of strata: the queue that was split heads it with its own list empty, and the k-th
// queue after it (through next_queue, back through previous_queue) holds the paths of exactly
// k + 2 points. Strata are heap records, each with its own head; the chain reaches to the largest
// point count present, with empty strata for the counts in between.

// The stratum after `s`; a new, empty one is made and linked at the end of the chain when `s` is
// the last.
ps_path_queue& next_stratum(ps_path_queue& s);

// Moves every path of `q` into the stratum of its point count, keeping their order, and creates
// the strata it needs. With `report`, writes "  Stratifying ... " (shown at once on a terminal) and
// then the path count of each stratum on the same line. Needs `q` to hold at least one path, every
// path of at least 3 points, and no chain behind it yet.
void stratify(ps_path_queue& q, bool report, std::ostream& console);

// Moves the paths of every stratum, stratum by stratum in chain order, back into `q`'s list, each
// list linked whole, and releases the strata. With `report`, writes "  Gathering ... " (shown
// at once on a terminal) and then q's counts on the same line.
//
// A chain without a single path is a fault: the strata are released and fatal_error carries
// "Error : nothing to gather!" (which continues the report's line).
void gather(ps_path_queue& q, bool report, std::ostream& console);

// The two parts of gather's report: before the strata are joined, and their counts after.
void report_gathering(std::ostream& console);
void report_gathered(std::int64_t points, std::int64_t paths, std::ostream& console);

}  // namespace tilefuse
