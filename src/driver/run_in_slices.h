// Building the queue of one long run of polygons on several threads, each reading a slice of the
// run into storage of its own, which the group's storage then takes over.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "driver/group_pipeline.h"
#include "queues/ps_path_queue.h"
#include "queues/queue_from_tokens.h"
#include "tokens/token_list.h"

namespace tilefuse {

// A place in a run where a slice may begin: after its first `polygons` polygons, at `at`.
struct run_mark {
  std::size_t polygons = 0;
  token_position at;
};

// Of `marks`, in run order and each after the run's second polygon or later, the places where
// the later ones of `slices` slices of about equal text begin, for a run from offset `from` to
// `to`; fewer where the marks are too far apart.
std::vector<run_mark> slice_starts(std::span<const run_mark> marks, std::size_t from,
                                   std::size_t to, unsigned slices);

// Builds the queue of the run of `list` from `first`, whose polygons end at `ends` (two or
// more), as run_queue_builder::read_again builds it into `queue`, and gives the group's builder
// (of `queue`). The polygons up to the first of `starts` are read on this thread, with `arena`
// in force, and those from each start up to the next on a thread of their own, in an arena of
// their own that `arena` then takes over; where no thread can be had, here. A stop in any slice
// (out of memory) is raised here once every thread is done, its records released; `queue` is
// then left to its owner.
//
// With `sinks`, one for the first slice and one for each of `starts`, each slice's builder sends
// its paths to its sink (on the slice's thread, in the slice's arena), numbering them from the
// slice's first polygon, and `queue` is left without a path.
group_queue_builder build_run_in_slices(const token_list& list, token_position first,
                                        std::span<const std::size_t> ends,
                                        std::span<const run_mark> starts, ps_path_queue& queue,
                                        group_arena& arena, std::span<path_sink* const> sinks = {});

}  // namespace tilefuse
