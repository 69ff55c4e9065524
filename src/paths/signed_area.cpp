/*
 * Adds up x1*y2 - x2*y1 for each edge, the closing one included.
 */
#include "paths/signed_area.h"

#include <cstdint>

namespace tilefuse {

__int128 twice_signed_area(const ps_path& path) {
  __int128 sum = 0;
  const ps_point* p = path.current;
  for (std::int32_t i = 0; i < path.n_points; ++i, p = p->next) {
    const ps_point* q = p->next;
    // Each product fits 64 bits but their difference may not, so the first is widened beforehand.
    sum += static_cast<__int128>(std::int64_t{p->x} * q->y) - std::int64_t{q->x} * p->y;
  }
  return sum;
}

}  // namespace tilefuse
