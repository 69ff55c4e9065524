// Building the queue of a polygon group from the group's tokens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>

#include "paths/path_from_tokens.h"
#include "queues/ps_path_queue.h"
#include "tokens/token.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Builds a group's queue polygon by polygon from tokens already read, so that a walk that reads
// the group can hand each polygon over as it completes it and the group is read once. Each
// polygon's path is built, counted and cleaned, and kept when it has 3 points or more. The first
// unusable coordinate empties the queue (left initialised) and is kept; later polygons are then
// passed over.
class group_queue_builder {
 public:
  // Resets `queue`'s six pointers and initialises it: a list it held before is not released.
  explicit group_queue_builder(ps_path_queue& queue);

  // `tokens` are one polygon's, in list order (tokens_to_ps_path).
  void add_polygon(std::span<const token> tokens);

  const std::optional<unusable_coordinate>& unusable() const { return unusable_; }

  // Continues the console line with " lines ", the group's first line and " ... ".
  static void report_start(std::int32_t first_line, std::ostream& console);
  // Ends it with the group's last line and the tallies of points and polygons read (dropped
  // ones included), or says that the group is copied unchanged because of its unusable
  // coordinate.
  void report_end(std::int32_t last_line, std::ostream& console) const;

 private:
  ps_path_queue& queue_;
  std::optional<unusable_coordinate> unusable_;
  std::int64_t points_ = 0;
  std::int64_t paths_ = 0;
};

// Cuts the group [first, end) of `list` into polygons at each token equal to `end_word` (the first
// end-polygon word) and appends one cleaned path per polygon, in file order; a polygon left with
// fewer than 3 points is dropped. The first token never ends a polygon, and tokens after the last
// `end_word` make none. The queue's six pointers are reset and it is initialised: a list it held
// before is not released. `end_word` is a word token, as the drawing-operator scan learns them: the
// tokens are read once, and each coordinate pair is whole inside the polygon whose end word ends
// it.
//
// With `report`, continues the console line with " lines ", the first line, " ... " and then the
// last line and the tallies of points read and polygons read (dropped ones included).
//
// When a coordinate is unusable, nothing is built (the queue is left initialised and empty), the
// report line says the group is copied unchanged, and the coordinate is returned so the caller
// can copy the group's tokens as they stand.
std::optional<unusable_coordinate> tokens_to_ps_path_queue(const token_list& list,
                                                           token_position first, token_position end,
                                                           const token& end_word,
                                                           ps_path_queue& queue, bool report,
                                                           std::ostream& console);

// Cleans `path` (made by tokens_to_ps_path, owned by the caller until now) and appends it to
// `queue` when it keeps 3 points or more; otherwise releases it.
void add_cleaned_path(ps_path* path, ps_path_queue& queue);

}  // namespace tilefuse
