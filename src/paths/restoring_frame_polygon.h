// Reading gnuplot's framed polygons of relative points (setup/restoring_frame_form.h).
#pragma once

#include <optional>

#include "paths/form_polygon.h"
#include "setup/restoring_frame_form.h"

namespace tilefuse {

// The frame of the polygon that begins at `at`, when the next polygon repeats it token for token
// and the frame may be drawn fewer times (frame_effect::repeatable). The frame before ends where
// "x y N" begins, the one after where the next frame before begins; neither holds braces.
// With `lone`, the frame of a polygon that the next one need not repeat: the frame after ends
// after the fewest tokens that let the frame be drawn as it stands (frame_effect::repeatable).
std::optional<polygon_frame> find_restoring_frame(const token_list& list, token_position at,
                                                  const restoring_frame_form& form,
                                                  bool lone = false);

// One polygon in `frame` at `at`: its points are the start and the exact sums of the offsets.
bool read_form_polygon(const token_list& list, token_position& at, const restoring_frame_form& form,
                       const polygon_frame& frame, form_polygon& polygon);

}  // namespace tilefuse
