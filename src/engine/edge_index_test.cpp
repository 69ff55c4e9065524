#include "engine/edge_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace tilefuse {
namespace {

bool same(const ps_point& a, const ps_point& b) {
  return a.x == b.x && a.y == b.y;
}

// Each point's edge, found by a scan of all that are present.
std::vector<std::uint32_t> scanned(const std::vector<ps_point>& points,
                                   const std::vector<bool>& present, const ps_point& p1,
                                   const ps_point& p2) {
  std::vector<std::uint32_t> found;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ps_point& a = points[i];
    const ps_point& b = *a.next;
    if (present[i] && ((same(a, p1) && same(b, p2)) || (same(a, p2) && same(b, p1))))
      found.push_back(static_cast<std::uint32_t>(i));
  }
  return found;
}

// Many small tables with edges on few distinct keys, so that probe runs are long and often wrap
// round the end of the table; after growth and after each round of erasures every lookup finds
// exactly the edges that a scan finds.
TEST(EdgeIndex, FindsEveryCoincidingEdgeInEitherDirectionThroughGrowthAndErasure) {
  std::mt19937_64 rng(11);
  for (int table = 0; table < 300; ++table) {
    const std::size_t n = 10 + rng() % 200;
    const int spread = 2 + static_cast<int>(rng() % 6);
    std::vector<ps_point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
      points[i].x = static_cast<std::int32_t>(rng() % spread) - 1;
      points[i].y = static_cast<std::int32_t>(rng() % spread) * 1000000;
      points[i].next = &points[(i + 1) % n];
    }
    edge_index index;  // starts small, so the insertions grow it
    std::vector<bool> present(n, true);
    for (std::size_t i = 0; i < n; ++i)
      index.insert(&points[i], static_cast<std::uint32_t>(i));
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t round = 0; round < 3; ++round) {
      for (std::size_t k = round * n / 3; k < (round + 1) * n / 3 - 2; ++k) {
        index.erase(&points[order[k]]);
        present[order[k]] = false;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const ps_point& p1 = points[i];
        const ps_point& p2 = *p1.next;
        std::vector<std::uint32_t> found;
        index.for_each_coinciding(p1, p2, [&](const edge_index::entry& e) {
          EXPECT_EQ(e.point, &points[e.path]);
          found.push_back(e.path);
        });
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, scanned(points, present, p1, p2)) << "table " << table;
        if (present[i]) {
          ASSERT_EQ(index.path_of(&p1), i);
        }
      }
    }
    EXPECT_EQ(index.size(),
              static_cast<std::size_t>(std::count(present.begin(), present.end(), true)));
  }
}

}  // namespace
}  // namespace tilefuse
