/*
 * Tests twice_signed_area on small rings whose areas are easily worked out by hand, then on a
 * triangle with corners at the 32-bit limits, run both ways round.
 */
#include "paths/signed_area.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_keys;
using testing::release;

using keys = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(TwiceSignedArea, IsTwiceTheAreaSignedByTheTurnOfTheRing) {
  struct area_case {
    const char* name;
    keys ring;
    __int128 expected;
  };
  // The triangle's edges give 100 - 140 = -40, 182 - 120 = 62 and 120 - 130 = -10, which sum to
  // 12, twice its area of 4 * 3 / 2 = 6.
  const area_case cases[] = {
      {"anticlockwise square", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 2000000},
      {"clockwise square", {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}, -2000000},
      {"triangle off the origin", {{10, 10}, {14, 10}, {12, 13}}, 12},
      {"a point on a side counts for nothing", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, 32},
      {"a figure eight encloses as much each way", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0},
      {"a ring of one point", {{5, 7}}, 0},
      {"no points", {}, 0},
  };
  for (const area_case& c : cases) {
    ps_path* path = path_from_keys(c.ring);
    EXPECT_TRUE(twice_signed_area(*path) == c.expected) << c.name;
    // Only a ring of two or more points has another start to try.
    if (path->n_points > 1) {
      path->current = path->current->next;  // the sum does not depend on where the ring starts
      EXPECT_TRUE(twice_signed_area(*path) == c.expected) << c.name;
    }
    release(path);
  }
}

TEST(TwiceSignedArea, StaysExactBeyondSixtyFourBits) {
  // Twice the area is (2^32 - 1)^2, and single terms reach 2^63: 64-bit sums would wrap.
  ps_path* path = path_from_keys({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}});
  // INT_MAX - INT_MIN is 2^32 - 1, and the triangle is half the square on that side. The 1 is
  // widened first because shifting a 32-bit int by 32 is undefined.
  const __int128 side = (static_cast<__int128>(1) << 32) - 1;
  EXPECT_TRUE(twice_signed_area(*path) == side * side);
  reverse(*path);
  EXPECT_TRUE(twice_signed_area(*path) == -side * side);
  release(path);
}

}  // namespace
}  // namespace tilefuse
