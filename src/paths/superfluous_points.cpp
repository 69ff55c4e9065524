#include "paths/superfluous_points.h"

#include <cstdint>
#include <cstdlib>

namespace tilefuse {
namespace {

std::int64_t l1_distance(const ps_point& a, const ps_point& b) {
  return std::abs(std::int64_t{a.x} - b.x) + std::abs(std::int64_t{a.y} - b.y);
}

}  // namespace

// Differences of 32-bit keys need 33 bits, so their products need up to 66: the collinearity
// test runs in 128 bits to stay exact.
bool is_superfluous(const ps_point& p, const ps_point& c, const ps_point& n) {
  if (l1_distance(p, n) == 0 || l1_distance(c, n) == 0 || l1_distance(p, c) == 0)
    return true;
  const std::int64_t ax = std::int64_t{c.x} - p.x;
  const std::int64_t ay = std::int64_t{c.y} - p.y;
  const std::int64_t bx = std::int64_t{n.x} - c.x;
  const std::int64_t by = std::int64_t{n.y} - c.y;
  if (ax == 0)
    return bx == 0;
  return static_cast<__int128>(ay) * bx == static_cast<__int128>(by) * ax;
}

void remove_superfluous_points_v2(ps_path& path) {
  remove_superfluous_points(path, [](const ps_point*, const ps_point*) {});
}

}  // namespace tilefuse
