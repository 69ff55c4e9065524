// Dropping the points that add nothing to a polygon's outline.
#pragma once

#include "paths/ps_path.h"

namespace tilefuse {

// Drops every point that coincides with a neighbour or lies on the straight line through its two
// neighbours (which includes the tip of a spike). One pass from `current` round to the point
// before it; after a removal the walk steps back and tests the preceding point again.
//
// `current` ends on the first point that passes the test once the walk has come round, which is
// the point before the entry `current` when nothing near the end was removed; output starts
// there. A ring that lies on one line, and any ring of one or two points, loses every point
// (n_points 0, `current` null). The box and `next` are left alone. Needs a non-null `current`.
void remove_superfluous_points_v2(ps_path& path);

}  // namespace tilefuse
