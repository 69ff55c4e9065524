/*
 * Runs the template walk with a callback that does nothing.
 */
#include "paths/superfluous_points.h"

namespace tilefuse {

void remove_superfluous_points_v2(ps_path& path) {
  remove_superfluous_points(path, [](const ps_point*, const ps_point*) {});
}

}  // namespace tilefuse
