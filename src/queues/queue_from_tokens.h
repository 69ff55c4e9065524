// Building the queue of a polygon group from the group's tokens.
#pragma once

#include <iosfwd>
#include <optional>

#include "paths/path_from_tokens.h"
#include "queues/ps_path_queue.h"
#include "tokens/token.h"
#include "tokens/token_list.h"

namespace tilefuse {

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
