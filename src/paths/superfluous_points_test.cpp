#include "paths/superfluous_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_keys;
using testing::path_from_text;
using testing::release;
using testing::ring_is_closed;
using testing::ring_text;

struct cleaning_case {
  const char* polygon;
  const char* ring;  // from where `current` ends, along `next`
};

TEST(IsSuperfluous, TellsEachCoincidenceAndLineFromATurn) {
  struct triple_case {
    ps_point p, c, n;
    bool superfluous;
  };
  auto at = [](std::int32_t x, std::int32_t y) {
    ps_point point;
    point.x = x;
    point.y = y;
    return point;
  };
  const triple_case cases[] = {
      {at(0, 0), at(0, 0), at(5, 3), true},    // c on p
      {at(0, 0), at(5, 3), at(5, 3), true},    // c on n
      {at(0, 0), at(0, 7), at(0, 7), true},    // c on n, upright
      {at(2, 1), at(5, 3), at(2, 1), true},    // p on n: a spike's tip
      {at(2, 1), at(2, 6), at(2, 1), true},    // the same, upright
      {at(0, 0), at(3, 3), at(9, 9), true},    // on the line
      {at(0, 0), at(0, 3), at(0, -9), true},   // on an upright line, back over p
      {at(0, 0), at(0, 3), at(1, 9), false},   // upright, then a turn
      {at(0, 0), at(3, 0), at(3, 4), false},   // a corner
      {at(0, 0), at(3, 3), at(9, 10), false},  // all but on the line
  };
  for (const triple_case& t : cases) {
    EXPECT_EQ(is_superfluous(t.p, t.c, t.n), t.superfluous)
        << t.p.x << " " << t.p.y << ", " << t.c.x << " " << t.c.y << ", " << t.n.x << " " << t.n.y;
  }
}

TEST(RemoveSuperfluousPoints, DropsRepeatsStraightRunsAndSpikesAndEndsOnTheRightPoint) {
  const cleaning_case cases[] = {
      // nothing to drop: ends on the point before the entry cursor (second-to-last drawn)
      {"0 0 M 1 0 L 1 1 L 0 1 L", "1 1, 0 1, 0 0, 1 0"},
      // a closing repeat of the moveto point
      {"10 20 M 30 20 L 30 40 L 10 20 L E", "30 20, 30 40, 10 20"},
      // a point on the line through its neighbours
      {"0 0 M 10 0 L 20 0 L 20 10 L", "20 0, 20 10, 0 0"},
      // the tip of a spike that runs out and straight back
      {"0 0 M 10 0 L 5 0 L 5 5 L", "5 0, 5 5, 0 0"},
      // a vertical run through the entry cursor
      {"0 0 M 10 0 L 10 10 L 0 10 L 0 5 L", "10 10, 0 10, 0 0, 10 0"},
      // the stop point itself is dropped: the walk ends on the point before it
      {"0 0 M 10 0 L 10 10 L 5 10 L 0 10 L", "10 10, 0 10, 0 0, 10 0"},
      // the kept twin keeps its own text
      {"5.0 0 M 10 0 L 10 10 L 5 0 L", "10 0, 10 10, 5.0 0"},
      // equal keys from different texts are the same point; the first of the two goes
      {"0 0 M 2 0 L 2.000 0 L 2 2 L", "2.000 0, 2 2, 0 0"},
      // a straight run that only shows after an earlier removal
      {"0 0 M 3 0 L 3 0 L 6 0 L 6 6 L", "6 0, 6 6, 0 0"},
      // all on one line, one point, two points: nothing is left
      {"0 0 M 1 1 L 2 2 L 5 5 L", ""},
      {"7 7 M", ""},
      {"7 7 M 8 8 L", ""},
      {"7 7 M 7 7 L 7 7 L", ""},
  };
  for (const cleaning_case& c : cases) {
    const std::size_t points_before = ps_point::in_use();
    ps_path* path = path_from_text(c.polygon);
    const std::int64_t box[] = {path->x_min, path->x_max, path->y_min, path->y_max};
    remove_superfluous_points_v2(*path);
    EXPECT_EQ(ring_text(*path), c.ring) << c.polygon;
    EXPECT_TRUE(ring_is_closed(*path)) << c.polygon;
    const std::int64_t box_after[] = {path->x_min, path->x_max, path->y_min, path->y_max};
    EXPECT_TRUE(std::equal(std::begin(box), std::end(box), std::begin(box_after))) << c.polygon;
    release(path);
    EXPECT_EQ(ps_point::in_use(), points_before) << c.polygon;
  }
}

TEST(RemoveSuperfluousPoints, DecidesExactlyAtTheEdgesOfTheKeyRange) {
  // Sides of consecutive Fibonacci numbers: the cross product is 1 while each of its two
  // products is about 3.4e18, far beyond what a double tells apart. No point may go.
  const std::int32_t f44 = 701408733, f45 = 1134903170, f46 = 1836311903;
  const std::int32_t y0 = -1000000000;
  ps_path* nearly = path_from_keys({{0, y0}, {f45, y0 + f46}, {-f44, y0 - f45}});
  remove_superfluous_points_v2(*nearly);
  EXPECT_EQ(nearly->n_points, 3);
  release(nearly);

  // A spike across the whole key range: its sides' products pass 2^64, yet it is straight.
  const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  ps_path* spike = path_from_keys({{lo, lo}, {hi, hi}, {lo + 1, lo + 1}, {hi, lo}});
  remove_superfluous_points_v2(*spike);
  ASSERT_EQ(spike->n_points, 3);
  EXPECT_TRUE(ring_is_closed(*spike));
  const ps_point* p = spike->current;
  EXPECT_EQ(std::make_pair(p->x, p->y), std::make_pair(lo + 1, lo + 1));
  EXPECT_EQ(std::make_pair(p->next->x, p->next->y), std::make_pair(hi, lo));
  EXPECT_EQ(std::make_pair(p->previous->x, p->previous->y), std::make_pair(lo, lo));
  release(spike);
}

}  // namespace
}  // namespace tilefuse
