// The walk over the token list: runs of polygons become groups, everything else is copied.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "driver/group_pipeline.h"
#include "queues/ps_path_queue.h"
#include "setup/counted_data.h"
#include "setup/drawing_tokens.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// The polygons of the groups found: as read, and as written after merging. A group whose
// coordinates cannot be used is copied, so its polygons count on both sides.
struct polygon_counts {
  std::int64_t before = 0;
  std::int64_t after = 0;
};

// Looks on as the walk rewrites groups, for checks from outside; the program itself sets none.
struct group_watch {
  virtual ~group_watch() = default;
  // The group [first, end) of the list has become `queue`; nothing of it is written yet.
  virtual void queued(token_position first, token_position end, const ps_path_queue& queue) = 0;
  // The group's paths, merged when there were at least two, have been written.
  virtual void written(const ps_path_queue& queue) = 0;
  // The file is walked for the polygon forms of its own words instead (driver/form_walk.h),
  // whose groups are not shown.
  virtual void walks_forms() {}
};

// Walks `list` once from its front. Each run of at least two consecutive polygons drawn with
// `dt` is cut out and written in its place as paths with the words of `out_dt`, after one
// space; every other token is written unchanged. A group of at least two paths is merged first,
// no path of more than `m` points (0: no limit) taking part. Counted data (setup/counted_data.h)
// is copied byte for byte and takes part in no run. Prints one "Group" line per group.
// A group whose coordinates are unusable is copied unchanged and not shown to `watch`.
//
// The groups are merged and written on `workers` threads beside the walk (driver/group_pipeline.h)
// while it reads on: the output, the console and the watch see exactly what working each group
// in turn on the walk's thread gives, whatever the number, a stop in a group included. With a
// watch, every group before the one queued is written first, so the watch sees the output as it
// stands at each group.
polygon_counts walk_token_list(token_list& list, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch = nullptr,
                               int workers = merge_workers());

// The same with the list's counted data found already (from the list's front as it is now).
polygon_counts walk_token_list(token_list& list, const counted_data& data, const drawing_tokens& dt,
                               const drawing_tokens& out_dt, std::int32_t m, output_unit& unit,
                               std::ostream& console, group_watch* watch = nullptr,
                               int workers = merge_workers());

}  // namespace tilefuse
